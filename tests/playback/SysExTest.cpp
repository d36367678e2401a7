/*
 * Plays SysEx messages through the engine and checks the module marks and captions they set, the
 * dot picture they draw and the bytes that reach the output. While sending is on, a message
 * starting with F0 goes out whole, recognized or not. A new mark also raises markRequest, which
 * ServiceOpenSmfProc() serves together with a pending next song. Marks and dots read -1 when lit
 * and 0 when dark.
 */
#include "EngineFixture.h"
#include "playback/SysExRecognition.h"

namespace velmora::test {
namespace {

struct SysExCase {
    std::string name;
    std::vector<uint8_t> body;  // after the F0
    bool gs, xg, gm;
    std::string midiName;
    std::string info;  // "" = left as the format text
};

void PrintTo(const SysExCase& c, std::ostream* os) { *os << c.name; }

class SysExRecognitions : public EngineTest, public ::testing::WithParamInterface<SysExCase> {};

TEST_P(SysExRecognitions, MarksCaptionsAndTheWholeMessage) {
    const SysExCase& c = GetParam();
    SongBuilder b;
    b.sysex(0, c.body).at(10, 0x90, 60, 1);
    play(b);
    // Runs the tick at song time 0 and no more, so the note at 10 ms has not been sent and sent[0]
    // is the SysEx.
    run(5);
    Player& p = player();
    EXPECT_EQ(Load(p.panel().soundModuleMarks[kMarkGS]), c.gs ? -1 : 0);
    EXPECT_EQ(Load(p.panel().soundModuleMarks[kMarkXG]), c.xg ? -1 : 0);
    EXPECT_EQ(Load(p.panel().soundModuleMarks[kMarkGM]), c.gm ? -1 : 0);
    EXPECT_EQ(Load(p.panel().markRequest), (c.gs || c.xg || c.gm) ? 1 : 0);
    EXPECT_EQ(p.panel().midiName.get(), c.midiName);
    EXPECT_EQ(p.panel().infoText.get(), c.info.empty() ? "SMF Format 1" : c.info);
    std::vector<uint8_t> image{0xF0};
    image.insert(image.end(), c.body.begin(), c.body.end());
    const std::vector<Sent> sent = log().messages();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].kind, MidiMessageKind::Long);
    EXPECT_EQ(Hex(sent[0].bytes), Hex(image));
}

// The GS mode caption is the data byte plus one, in hex: 0x01 gives MODE 2, while 0x0F gives 16
// and so MODE 10. XgTooLong and GmWithExtraByte are recognized messages with one 00 added before
// the F7, so the length must match too. In DisplayText the 0x3C before the F7 is left out of the
// caption. TruncatedGs and EmptyBody end before a pattern is complete and must still be sent.
const SysExCase kSysExCases[] = {
    {"GeneralMidiOn", {0x7E, 0x7F, 0x09, 0x01, 0xF7}, false, false, true, "", ""},
    {"GsModeTwo", {0x41, 0x10, 0x42, 0x12, 0x00, 0x00, 0x7F, 0x01, 0x00, 0xF7}, true, false, false, "MODE 2", ""},
    {"GsModeSixteenInHex", {0x41, 0x10, 0x42, 0x12, 0x00, 0x00, 0x7F, 0x0F, 0x00, 0xF7}, true, false, false,
     "MODE 10", ""},
    {"GsReset", {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}, true, false, false, "", ""},
    {"XgDevice10", {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}, false, true, false, "", ""},
    {"XgDevice11", {0x43, 0x11, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}, false, true, false, "", ""},
    {"XgTooLong", {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0x00, 0xF7}, false, false, false, "", ""},
    {"GmWithExtraByte", {0x7E, 0x7F, 0x09, 0x01, 0x00, 0xF7}, false, false, false, "", ""},
    {"DisplayText", {0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 'S', 'o', 'n', 'g', ' ', 'A', 0x3C, 0xF7}, false, false,
     false, "", "Song A"},
    {"TruncatedGs", {0x41, 0x10, 0x42, 0x12}, false, false, false, "", ""},
    {"EmptyBody", {}, false, false, false, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Recognitions, SysExRecognitions, ::testing::ValuesIn(kSysExCases),
                         [](const auto& info) { return info.param.name; });

TEST(SysExRecognition, ByteToBits) {
    EXPECT_EQ(ByteToBits(0), "00000");
    EXPECT_EQ(ByteToBits(5), "00101");
    EXPECT_EQ(ByteToBits(31), "11111");
    // Five digits hold 0 to 31; values outside, such as 32 and -1, give an empty string rather
    // than a cut-off pattern.
    EXPECT_EQ(ByteToBits(32), "");
    EXPECT_EQ(ByteToBits(-1), "");
}

TEST_F(EngineTest, DotPictureWithAShortBodyLeavesMissingDotsDark) {
    // Ten data bytes: rows 1..10 of columns 1..5, then the checksum.
    std::vector<uint8_t> body{0x41, 0x10, 0x45, 0x12, 0x10, 0x01, 0x00};
    // Each byte is one row of five dots with bit 4 in column 1: 0x10 gives 10000 and 0x15 gives
    // 10101.
    for (uint8_t v : {0x1F, 0x10, 0x01, 0x00, 0x15, 0x0A, 0x1F, 0x20, 0x7F, 0x11}) body.push_back(v);
    body.push_back(0x1F);  // checksum: stays dark although its bits are set
    body.push_back(0xF7);
    SongBuilder b;
    b.sysex(0, body).at(10, 0x90, 60, 1);
    play(b);
    run(5);
    const PanelState& panel = player().panel();
    auto row = [&](int r) {
        std::string s;
        for (int col = 1; col <= 5; ++col) s += Load(panel.dotPicture[col][r]) == -1 ? '1' : '0';
        return s;
    };
    EXPECT_EQ(row(1), "11111");
    EXPECT_EQ(row(2), "10000");
    EXPECT_EQ(row(3), "00001");
    EXPECT_EQ(row(5), "10101");
    EXPECT_EQ(row(8), "00000") << "a byte above 31 is dark";
    EXPECT_EQ(row(10), "10001");
    EXPECT_EQ(row(11), "00000") << "the checksum position";
    for (int col = 6; col <= kDotColumns; ++col)
        for (int r = 1; r <= kDotRows; ++r) EXPECT_EQ(Load(panel.dotPicture[col][r]), 0);
    EXPECT_EQ(Load(panel.dotPictureCount), 1);
    ASSERT_FALSE(log().messages().empty());
    EXPECT_EQ(log().messages()[0].bytes.size(), body.size() + 1) << "sent whole";
}

TEST_F(EngineTest, SysExSwitchedOffIsNeitherExaminedNorSent) {
    SongBuilder b;
    b.sysex(0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7})
        .sysex(20, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
        .at(40, 0x90, 60, 1);
    play(b);
    // Switched off before the first tick, so the GS reset at song time 0 has not been handled yet.
    player().SetSendSysEx(false);
    run(10);
    EXPECT_EQ(Load(player().panel().soundModuleMarks[kMarkGS]), 0);
    EXPECT_TRUE(log().messages().empty());
    player().SetSendSysEx(true);  // switched on mid-song: later messages only
    // Brings song time to 35 ms: the message at 20 is sent, the one at 0 is not made up for, and
    // the note at 40 is still to come.
    run(30);
    EXPECT_EQ(Load(player().panel().soundModuleMarks[kMarkGS]), 0);
    EXPECT_EQ(Load(player().panel().soundModuleMarks[kMarkGM]), -1);
    EXPECT_EQ(sentHex().front(), "F0 7E 7F 09 01 F7");
}

TEST_F(EngineTest, ContinuationSysExIsNeverSent) {
    SongBuilder b;
    // The last argument stores the event with status F7 instead of F0. The body is the same as in
    // GeneralMidiOn, so the status alone keeps it from being examined and sent.
    b.sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}, 0xF7).at(10, 0x90, 60, 1).length(1000);
    play(b);
    run(20);
    EXPECT_EQ(sentHex(), (std::vector<std::string>{"90 3C 01"}));
    EXPECT_EQ(Load(player().panel().soundModuleMarks[kMarkGM]), 0);
}

TEST_F(EngineTest, MarksAndNextSongAreBothServed) {
    SongBuilder b;
    b.at(0, 0x90, 60, 1).sysex(20, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
    const PlayListEntry e1 = addSong("1.mid", b), e2 = addSong("2.mid", b);
    setList({e1, e2});
    ASSERT_EQ(request().PlayEntry(e1), PlayOutcome::Started);
    // The mark request and the end of the song fall between two services.
    run(40);
    ASSERT_EQ(Load(player().panel().markRequest), 1);
    ASSERT_EQ(Load(player().panel().startNextRequest), 1);
    EXPECT_TRUE(player().ServiceOpenSmfProc());
    EXPECT_EQ(view.markPaints, 1);
    EXPECT_EQ(view.fileName, "2.mid");
    EXPECT_FALSE(player().OpenSmfProcPending());
}

}  // namespace
}  // namespace velmora::test
