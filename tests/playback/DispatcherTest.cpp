#include "EngineFixture.h"
#include "playback/OutputFilters.h"

#include <algorithm>
#include <cstdio>

namespace velmora::test {
namespace {

struct FilterCase {
    std::string name;
    std::function<void(Player&)> setup;       // live controls, mutes, arrangement
    std::vector<std::array<uint8_t, 3>> messages;
    std::vector<std::string> sent;            // what reaches the port
    std::function<void(const ChannelState&)> check;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class DispatcherFilters : public EngineTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(DispatcherFilters, SendsAndRecords) {
    const FilterCase& c = GetParam();
    Player& p = player();
    ASSERT_EQ(p.OpenPort(-1), OpenPortResult::Opened);
    if (c.setup) c.setup(p);
    log().clear();
    for (const auto& m : c.messages) p.DispatchEvent(m[0], m[1], m[2]);
    EXPECT_EQ(sentHex(), c.sent);
    if (c.check) c.check(p.channels());
}

void UseMap(Player& p, int from, int to) {
    p.LoadArrangement(1, [&](ArrangeFilter& a) { Store(a.programMap[static_cast<size_t>(from)], static_cast<int16_t>(to)); });
    p.SelectArrangement(1);
}

const FilterCase kFilterCases[] = {
    {"VolumeRecordedAndMeterAtRelease", nullptr, {{0xB2, 7, 96}, {0x92, 60, 90}, {0x82, 60, 0}},
     {"B2 07 60", "92 3C 5A", "82 3C 00"},
     [](const ChannelState& s) {
         EXPECT_EQ(Load(s.volumeRaw[3]), 96);
         EXPECT_EQ(Load(s.ctl(Controller::Volume, 3)), 96);
         EXPECT_EQ(Load(s.meterLevel[3]), 12);
     }},
    {"MeterWithoutVolumeIsTwelve", nullptr, {{0x90, 60, 90}, {0x90, 60, 0}}, {"90 3C 5A", "90 3C 00"},
     [](const ChannelState& s) { EXPECT_EQ(Load(s.meterLevel[1]), 12); }},
    {"PanOffsetAbove", [](Player& p) { Store(p.effectControls().panOffset, 147); }, {{0xB0, 10, 64}}, {"B0 0A 54"},
     [](const ChannelState& s) { EXPECT_EQ(Load(s.ctl(Controller::Pan, 1)), 64); }},
    {"PanOffsetZero", [](Player& p) { Store(p.effectControls().panOffset, 0); }, {{0xB0, 10, 126}}, {"B0 0A 00"}, nullptr},
    {"ReverbAndChorusOffsets",
     [](Player& p) {
         Store(p.effectControls().reverbOffset, 117);
         Store(p.effectControls().chorusOffset, 200);
     },
     {{0xB0, 91, 40}, {0xB0, 93, 100}}, {"B0 5B 1E", "B0 5D 7F"},
     [](const ChannelState& s) {
         EXPECT_EQ(Load(s.ctl(Controller::Reverb, 1)), 40);
         EXPECT_EQ(Load(s.ctl(Controller::Chorus, 1)), 100);
     }},
    {"BankSelectOffRecordsOnly", [](Player& p) { p.SetSendBankSelect(false); },
     {{0xB4, 0, 8}, {0xB4, 32, 2}, {0xC4, 5, 0}}, {"C4 05"},
     [](const ChannelState& s) {
         EXPECT_EQ(Load(s.bankMsb[5]), 8);
         EXPECT_EQ(Load(s.bankLsb[5]), 2);
     }},
    {"BankSelectOnIsSent", nullptr, {{0xB4, 0, 8}, {0xB4, 32, 2}}, {"B4 00 08", "B4 20 02"}, nullptr},
    {"ArrangementBsSwitchDropsBank",
     [](Player& p) {
         p.LoadArrangement(1, [](ArrangeFilter& a) { Store(a.bsSwitch, int16_t{0}); });
         p.SelectArrangement(1);
     },
     {{0xB0, 0, 1}}, {}, [](const ChannelState& s) { EXPECT_EQ(Load(s.bankMsb[1]), 1); }},
    {"ArrangementSwitchesDropModExpPitch",
     [](Player& p) {
         p.LoadArrangement(1, [](ArrangeFilter& a) {
             Store(a.modSwitch, int16_t{0});
             Store(a.expSwitch, int16_t{0});
             Store(a.pitSwitch, int16_t{0});
         });
         p.SelectArrangement(1);
     },
     {{0xB0, 1, 30}, {0xB0, 11, 90}, {0xE0, 0, 80}, {0xB0, 7, 90}}, {"B0 07 5A"},
     [](const ChannelState& s) {
         EXPECT_EQ(Load(s.ctl(Controller::Modulation, 1)), 30);
         EXPECT_EQ(Load(s.ctl(Controller::Expression, 1)), 90);
         EXPECT_EQ(Load(s.ctl(Controller::PitchBend, 1)), 80);
     }},
    {"ProgramMapOnChannelOne", [](Player& p) { UseMap(p, 1, 41); }, {{0xC0, 0, 0}}, {"C0 28"},
     [](const ChannelState& s) { EXPECT_EQ(Load(s.program[1]), 0); }},
    {"ProgramMapSkipsDrums", [](Player& p) { UseMap(p, 1, 41); }, {{0xC9, 0, 0}}, {"C9 00"}, nullptr},
    {"EqualiserRaisesToTop", [](Player& p) { Store(p.effectControls().eqGain[5], 40); }, {{0x90, 60, 100}}, {"90 3C 7F"},
     [](const ChannelState& s) { EXPECT_EQ(Load(s.noteMatrix[1][60]), -1); }},
    {"EqualiserToZeroStillMarksKey", [](Player& p) { Store(p.effectControls().eqGain[5], -128); }, {{0x90, 60, 100}},
     {"90 3C 00"}, [](const ChannelState& s) { EXPECT_EQ(Load(s.activeNotes[1]), 1); }},
    {"EqualiserLeavesDrumsAndOff",
     [](Player& p) {
         Store(p.effectControls().eqGain[1], 20);
         Store(p.effectControls().eqGain[10], 20);
     },
     {{0x99, 36, 100}, {0x90, 30, 100}, {0x90, 102, 100}}, {"99 24 64", "90 1E 78", "90 66 78"}, nullptr},
    {"EqualiserSwitchedOff",
     [](Player& p) {
         Store(p.effectControls().eqGain[5], 40);
         Store(p.effectControls().eqSwitch, 0);
     },
     {{0x90, 60, 100}}, {"90 3C 64"}, nullptr},
    {"MutedPartHoldsNotesOnly", [](Player& p) { p.SetPartEnabled(1, false); },
     {{0x91, 60, 100}, {0xB1, 7, 80}, {0xC1, 3, 0}, {0x81, 60, 0}}, {"B1 07 50", "C1 03", "81 3C 00"},
     [](const ChannelState& s) {
         EXPECT_EQ(Load(s.noteMatrix[2][60]), 0);
         EXPECT_EQ(Load(s.activeNotes[2]), 0);
         EXPECT_EQ(Load(s.noteFlash[2]), 0);
         EXPECT_EQ(Load(s.program[2]), 3);
     }},
    {"PitchBendCentreShowsSixtyFour", nullptr, {{0xE0, 0, 64}, {0xE1, 127, 127}, {0xE2, 0, 0}},
     {"E0 00 40", "E1 7F 7F", "E2 00 00"},
     [](const ChannelState& s) {
         EXPECT_EQ(Load(s.ctl(Controller::PitchBend, 1)), 64);
         EXPECT_EQ(Load(s.ctl(Controller::PitchBend, 2)), 127);
         EXPECT_EQ(Load(s.ctl(Controller::PitchBend, 3)), 0);
     }},
    {"ReleaseNeverGoesNegative", nullptr, {{0x80, 61, 0}, {0x80, 61, 0}}, {"80 3D 00", "80 3D 00"},
     [](const ChannelState& s) { EXPECT_EQ(Load(s.activeNotes[1]), 0); }},
    {"MasterVolumeScalesChannelVolume", [](Player& p) { Store(p.testParts().live.masterVolume, 300); },
     {{0xB2, 7, 90}, {0xB2, 7, 127}}, {"B2 07 1B", "B2 07 26"},
     [](const ChannelState& s) { EXPECT_EQ(Load(s.ctl(Controller::Volume, 3)), 127) << "the song's own value"; }},
    {"OtherControllersPassUnrecorded", nullptr, {{0xB0, 64, 127}, {0xB0, 92, 5}, {0xB0, 95, 6}},
     {"B0 40 7F", "B0 5C 05", "B0 5F 06"},
     [](const ChannelState& s) {
         EXPECT_EQ(Load(s.ctl(Controller::Tremolo, 1)), 5);
         EXPECT_EQ(Load(s.ctl(Controller::Phaser, 1)), 6);
     }},
};

INSTANTIATE_TEST_SUITE_P(Filters, DispatcherFilters, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return info.param.name; });

TEST(OutputFilters, Arithmetic) {
    EXPECT_EQ(ApplyOffset(64, 147), 84);
    EXPECT_EQ(ApplyOffset(64, 127), 64);
    EXPECT_EQ(ApplyOffset(126, 0), 0);
    EXPECT_EQ(ApplyOffset(127, 254), 127);
    const std::pair<int, int> bands[] = {{0, 1},  {30, 1}, {31, 2}, {38, 2},  {39, 3},  {47, 3},  {48, 4},
                                         {56, 4}, {57, 5}, {65, 5}, {66, 6},  {74, 6},  {75, 7},  {83, 7},
                                         {84, 8}, {92, 8}, {93, 9}, {101, 9}, {102, 10}, {127, 10}};
    for (auto [note, band] : bands) EXPECT_EQ(EqBand(note), band) << "note " << note;
    EXPECT_EQ(MappedProgram(41), 40);
    EXPECT_EQ(MappedProgram(0), 0);
    EXPECT_EQ(MappedProgram(300), 127);
    EXPECT_EQ(ScaledVolume(100, 1000), 100);
    EXPECT_EQ(ScaledVolume(100, 305), 31);  // 30.5 goes up
    EXPECT_EQ(ScaledVolume(127, -5), 0);
}

TEST_F(EngineTest, TheMasterVolumeGoesOutAtOnceAndAfterEveryReset) {
    Player& p = player();
    ASSERT_EQ(p.OpenPort(-1), OpenPortResult::Opened);
    p.DispatchEvent(0xB1, 7, 80);
    log().clear();
    p.SetMasterVolume(500);
    EXPECT_EQ(p.MasterVolume(), 500);
    std::vector<std::string> expected;
    for (int c = 0; c < 16; ++c) {
        char m[16];
        std::snprintf(m, sizeof m, "B%X 07 %02X", c, c == 1 ? 40 : 50);
        expected.push_back(m);
    }
    EXPECT_EQ(sentHex(), expected);
    log().clear();
    p.SetMasterVolume(500);
    EXPECT_TRUE(sentHex().empty()) << "the same volume again sends nothing";
    p.ResetOutput();
    const std::vector<std::string> s = sentHex();
    EXPECT_NE(std::find(s.begin(), s.end(), "B5 07 32"), s.end());
    EXPECT_EQ(std::find(s.begin(), s.end(), "B5 07 64"), s.end());
    p.SetMasterVolume(4000);
    EXPECT_EQ(p.MasterVolume(), 1000);
}

TEST_F(EngineTest, ResendProgramsAndEffectsUseTheSongsOwnValues) {
    Player& p = player();
    ASSERT_EQ(p.OpenPort(-1), OpenPortResult::Opened);
    p.DispatchEvent(0xC0, 4, 0);
    p.DispatchEvent(0xB0, 10, 30);
    UseMap(p, 5, 11);
    Store(p.effectControls().panOffset, 137);
    log().clear();
    p.ResendPrograms();
    std::vector<std::string> s = sentHex();
    ASSERT_EQ(s.size(), 16u);
    EXPECT_EQ(s[0], "C0 0A");
    EXPECT_EQ(s[9], "C9 00");
    log().clear();
    p.ResendEffects();
    s = sentHex();
    ASSERT_EQ(s.size(), 64u);
    EXPECT_EQ(s[0], "B0 0A 28");  // 30 + 10
    EXPECT_EQ(s[1], "B0 2A 01");
    EXPECT_EQ(s[2], "B0 5B 00");
    EXPECT_EQ(s[3], "B0 5D 00");
    EXPECT_EQ(s[4], "B1 0A 4A");  // reset pan 64 + 10
}

TEST_F(EngineTest, ResetOutputRestoresTablesAndReleasesNotes) {
    Player& p = player();
    ASSERT_EQ(p.OpenPort(-1), OpenPortResult::Opened);
    p.DispatchEvent(0x93, 70, 100);
    p.DispatchEvent(0xB3, 7, 20);
    p.DispatchEvent(0xB3, 10, 0);
    p.DispatchEvent(0xB3, 91, 50);
    log().clear();
    p.ResetOutput();
    const std::vector<std::string> s = sentHex();
    ASSERT_GE(s.size(), 16u * 9 + 3);
    // Channel 1 first: its controllers; channel 4 begins with the release.
    EXPECT_EQ(s[0], "B0 78 00");
    EXPECT_EQ((std::vector<std::string>(s.begin() + 27, s.begin() + 37)),
              (std::vector<std::string>{"93 46 00", "B3 78 00", "B3 01 00", "B3 21 00", "B3 0B 00", "B3 2B 00",
                                        "B3 0A 40", "B3 2A 40", "B3 07 64", "B3 27 64"}));
    EXPECT_EQ(s[s.size() - 2], "RESET");
    EXPECT_EQ(s.back(), "F0 7E 7F 09 01 F7");
    const ChannelState& c = p.channels();
    for (int ch = 1; ch <= kChannels; ++ch) {
        EXPECT_EQ(Load(c.ctl(Controller::Volume, ch)), 100);
        EXPECT_EQ(Load(c.ctl(Controller::Pan, ch)), 64);
        EXPECT_EQ(Load(c.ctl(Controller::Reverb, ch)), 0);
        for (int n = 0; n < kNotes; ++n) EXPECT_EQ(Load(c.noteMatrix[ch][n]), 0);
    }
    EXPECT_EQ(Load(c.volumeRaw[4]), 20);  // the meter keeps the song's last volume
}

TEST_F(EngineTest, MutingAPartReleasesItsSoundingNotesInAscendingOrder) {
    Player& p = player();
    ASSERT_EQ(p.OpenPort(-1), OpenPortResult::Opened);
    for (uint8_t note : {72, 0, 35}) p.DispatchEvent(0x93, note, 100);  // note 0 is a note like any other
    p.DispatchEvent(0x94, 60, 100);  // another channel is left alone
    ChannelState& c = p.testParts().channels;
    Store(c.activeTotal, 4);  // as the keyboard drawing counted them
    log().clear();

    p.SetPartEnabled(3, false);
    EXPECT_EQ(sentHex(), (std::vector<std::string>{"93 00 00", "93 23 00", "93 48 00"}));
    EXPECT_FALSE(p.PartEnabled(3));
    EXPECT_TRUE(p.PartEnabled(4));
    EXPECT_EQ(Load(c.activeNotes[4]), 0);
    EXPECT_EQ(Load(c.activeTotal), 1);
    for (int n : {0, 35, 72}) EXPECT_EQ(Load(c.noteMatrix[4][n]), 0) << n;
    EXPECT_EQ(Load(c.noteMatrix[5][60]), -1);

    log().clear();
    p.SetPartEnabled(3, true);
    EXPECT_TRUE(p.PartEnabled(3));
    EXPECT_TRUE(sentHex().empty()) << "un-muting sends nothing";
}

TEST_F(EngineTest, MutingWithoutAPortClearsTheMarksAllTheSame) {
    Player& p = player();
    p.DispatchEvent(0x91, 64, 100);
    ChannelState& c = p.testParts().channels;
    ASSERT_EQ(Load(c.noteMatrix[2][64]), -1);
    Store(c.activeTotal, 1);
    p.SetPartEnabled(1, false);
    EXPECT_EQ(Load(c.noteMatrix[2][64]), 0);
    EXPECT_EQ(Load(c.activeTotal), 0);
}

TEST_F(EngineTest, PlayAllPartsEndsTheSolo) {
    Player& p = player();
    p.SetSoloPart(5);
    for (int i = 0; i < kChannels; ++i) p.SetPartEnabled(i, i == 5);
    p.PlayAllParts();
    EXPECT_EQ(p.SoloPart(), -1);
    for (int i = 0; i < kChannels; ++i) EXPECT_TRUE(p.PartEnabled(i)) << i;
}

}  // namespace
}  // namespace velmora::test
