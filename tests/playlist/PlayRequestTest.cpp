#include "tests/playback/EngineFixture.h"

#include <sys/stat.h>

namespace velmora::test {
namespace {

TEST_F(EngineTest, PlayEntryFillsTheCaptionsAndStartsTheTimer) {
    SongBuilder b;
    b.at(0, 0x90, 60, 100).length(61500);
    const PlayListEntry e = addSong("Tune.MID", b);
    player().SetPartEnabled(3, false);
    Store(player().testParts().panel.soundModuleMarks[kMarkGS], int16_t{-1});
    player().testParts().panel.midiName.set("MODE 2");
    ASSERT_EQ(request().PlayEntry(e), PlayOutcome::Started);
    EXPECT_TRUE(timer.running());
    EXPECT_EQ(view.playPicture, PlayPicture::Playing);
    EXPECT_EQ(view.fileName, "Tune.MID");
    EXPECT_EQ(view.format, "SMF Format 1");
    EXPECT_EQ(view.totals, (std::pair<uint32_t, uint32_t>{62, 61500}));
    EXPECT_EQ(player().panel().infoText.get(), "SMF Format 1");
    EXPECT_EQ(Load(player().channels().partEnabled[4]), -1) << "mutes do not survive a change of song";
    EXPECT_EQ(Load(player().panel().soundModuleMarks[kMarkGS]), 0);
    EXPECT_EQ(player().panel().midiName.get(), "");
    EXPECT_EQ(view.markClears, 1);
    // Opened once: the GM reset after the port reset, then the program resend.
    const std::vector<std::string> s = sentHex();
    ASSERT_GE(s.size(), 16u);
    EXPECT_EQ(s[s.size() - 17], "F0 7E 7F 09 01 F7");
    EXPECT_EQ(s.back(), "CF 00");
    EXPECT_TRUE(messages.shown.empty());
}

struct Refusal {
    std::string name;
    PlayListEntry entry;
    std::string message;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class PlayRequestRefusals : public EngineTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(PlayRequestRefusals, LeaveTheOldSongPlaying) {
    SongBuilder b;
    b.at(0, 0x90, 60, 100).at(5000, 0x80, 60, 0);
    play(b, "old.mid");
    run(5);
    PlayListEntry e = GetParam().entry;
    if (e.folder == "@") e.folder = dir_.string();
    EXPECT_EQ(request().PlayEntry(e), PlayOutcome::NotStarted);
    if (GetParam().message.empty())
        EXPECT_TRUE(messages.shown.empty());
    else
        EXPECT_EQ(messages.shown, (std::vector<std::string>{GetParam().message}));
    EXPECT_TRUE(timer.running());
    EXPECT_EQ(view.fileName, "old.mid");
    run(5000);
    EXPECT_EQ(sentHex().back(), "80 3C 00");
}

const Refusal kRefusals[] = {
    {"Unsupported", {"notes.txt", "@", ""}, "対応ファイルではありません"},
    {"Missing", {"gone.mid", "@", ""}, "gone.mid\nファイルが存在しません"},
    {"RecomposerWithoutConverter", {"TUNE.rcp", "@", ""}, "RCPCV.DLLが見つからないのでレコンポーザ形式のファイルは再生できません"},
    {"ArchiveWithoutExtractor", {"a.mid", "@", "songs.lzh"}, "書庫を操作するために必要なUNLHA32.DLLが見つかりません"},
    {"Empty", {"", "", ""}, ""},
};

INSTANTIATE_TEST_SUITE_P(Engine, PlayRequestRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return info.param.name; });

TEST_F(EngineTest, RmiIsUnwrappedAndNamedRmi) {
    SongBuilder b;
    b.at(0, 0x90, 60, 100);
    addSong("song.RMI.mid", b);
    const PlayListEntry e = addSong("song.RMI", b);
    ASSERT_EQ(request().PlayEntry(e), PlayOutcome::Started);
    EXPECT_EQ(view.format, "RMI Format 1");
    EXPECT_EQ(view.fileName, "song.RMI");
}

TEST_F(EngineTest, PortThatCannotOpenIsReported) {
    service.refuse = true;
    SongBuilder b;
    const PlayListEntry e = addSong("a.mid", b);
    EXPECT_EQ(request().PlayEntry(e), PlayOutcome::NotStarted);
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"MIDIデバイスが開けません"}));
    EXPECT_FALSE(timer.running());
}

TEST_F(EngineTest, PortThatCannotOpenIsReportedWithItsCauseAndTheCaptionsRecover) {
    // A song plays; the next one finds the synthesizer without its SoundFont.
    SongBuilder b;
    b.at(0, 0x90, 60, 100).length(60000);
    const PlayListEntry first = addSong("first.mid", b), second = addSong("second.mid", b);
    ASSERT_EQ(request().PlayEntry(first), PlayOutcome::Started);
    player().ClosePort();
    service.refuse = true;
    service.error = "SoundFont not found: /home/u/gm.sf2";
    view.title = "Loading ....";  // as the reader leaves it
    EXPECT_EQ(request().PlayEntry(second), PlayOutcome::NotStarted);
    EXPECT_EQ(messages.shown,
              (std::vector<std::string>{"MIDIデバイスが開けません\nSoundFont not found: /home/u/gm.sf2"}));
    EXPECT_EQ(view.title, "");
    EXPECT_EQ(view.fileName, "");
    EXPECT_FALSE(timer.running());
    EXPECT_TRUE(player().state().currentFile.empty()) << "no song is left to run without a port";
}

TEST_F(EngineTest, PortThatNeverAnswersCountsAsNotOpened) {
    service.silent = true;
    player().SetMidiOutPort(1);
    SongBuilder b;
    const PlayListEntry e = addSong("a.mid", b);
    EXPECT_EQ(request().PlayEntry(e), PlayOutcome::NotStarted);
    EXPECT_FALSE(player().PortOpen());
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"MIDIデバイスが開けません"}));
}

TEST_F(EngineTest, TimerThatCannotStartEndsTheProgram) {
    SongBuilder b;
    const PlayListEntry e = addSong("a.mid", b);
    struct RefusingTimer final : PeriodicTimer {
        bool start(uint32_t, std::function<void()>) override { return false; }
        void stop() override {}
        bool running() const override { return false; }
    } refusing;
    EngineParts parts{service, clock, refusing, messages, view};
    parts.loader = &loader;
    Engine refused(std::move(parts));
    EXPECT_EQ(refused.request().PlayEntry(e), PlayOutcome::Started);
    EXPECT_TRUE(view.fullExit);
    EXPECT_EQ(messages.shown,
              (std::vector<std::string>{"フェイタル・エラー\nマルチメディアタイマーが作成できません。終了します"}));
}

TEST_F(EngineTest, NavigationWrapsAndChecksTheEntry) {
    SongBuilder b;
    b.at(0, 0x90, 60, 100).length(10000);
    const PlayListEntry e1 = addSong("1.mid", b), e2 = addSong("2.mid", b), e3 = addSong("3.mid", b);
    setList({e1, e2, e3});
    playList().PlayPrevEntry();
    EXPECT_EQ(player().playPosition().PlayIndex(), 3);
    EXPECT_EQ(view.fileName, "3.mid");
    playList().PlayNextEntry();
    EXPECT_EQ(player().playPosition().PlayIndex(), 1);
    EXPECT_EQ(view.fileName, "1.mid");
}

TEST_F(EngineTest, ClearSongEmptiesTheCaptions) {
    SongBuilder b;
    b.at(0, 0x90, 60, 100).length(10000);
    play(b);
    run(5);
    player().ClearSong();
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(view.fileName, "");
    EXPECT_EQ(view.totals, (std::pair<uint32_t, uint32_t>{0, 0}));
    EXPECT_EQ(player().song(), nullptr);
    player().PlaySong();
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(Load(player().channels().noteMatrix[1][60]), 0);
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// The song reader of the program behind the play request, on fixture files.
class FilePlayRequest : public EngineTest {
protected:
    // The engine as the program wires it: the song files' own reader.
    PlayRequest& filePlayer() {
        if (!fileEngine_) fileEngine_ = std::make_unique<Engine>(EngineParts{service, clock, timer, messages, view});
        return fileEngine_->request();
    }
    ~FilePlayRequest() override { fileEngine_.reset(); }
    std::unique_ptr<Engine> fileEngine_;
};

TEST_F(FilePlayRequest, PlaysAStandardMidiFile) {
    PlayRequest& p = filePlayer();
    ASSERT_EQ(p.PlayEntry(PlayListEntry{"format1.mid", VELMORA_FIXTURES "/song", ""}), PlayOutcome::Started);
    EXPECT_EQ(view.format, "SMF Format 1");
    EXPECT_EQ(view.title, "Conductor Name");
    log().clear();
    timer.advance(5 + 600);
    EXPECT_EQ(sentHex(), (std::vector<std::string>{"C0 00", "90 3C 64", "C1 21", "80 3C 40"}));
}

TEST_F(FilePlayRequest, UnwrapsAnRmiFile) {
    PlayRequest& p = filePlayer();
    ASSERT_EQ(p.PlayEntry(PlayListEntry{"wrapped.rmi", VELMORA_FIXTURES "/song", ""}), PlayOutcome::Started) << ::testing::PrintToString(messages.shown);
    EXPECT_EQ(view.format.rfind("RMI Format ", 0), 0u);
    EXPECT_EQ(view.fileName, "wrapped.rmi");
}

// Standard MIDI Files under their other names play as SMF; a name of no
// known type plays as what its first bytes say it is.
TEST_F(FilePlayRequest, OtherSmfNamesAndNamesOfNoKnownTypePlay) {
    const struct {
        const char* name;
        const char* fixture;
        const char* format;
    } cases[] = {{"song.midi", "format1.mid", "SMF Format 1"}, {"song.KAR", "format1.mid", "SMF Format 1"},
                 {"song.smf", "format1.mid", "SMF Format 1"},  {"song", "format1.mid", "SMF Format 1"},
                 {"song.bin", "format1.mid", "SMF Format 1"},  {"wrapped", "wrapped.rmi", "RMI Format "}};
    PlayRequest& p = filePlayer();
    for (const auto& c : cases) {
        std::filesystem::copy_file(std::filesystem::path(VELMORA_FIXTURES "/song") / c.fixture, dir_ / c.name,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(p.PlayEntry(PlayListEntry{c.name, dir_.string(), ""}), PlayOutcome::Started)
            << c.name << " " << ::testing::PrintToString(messages.shown);
        EXPECT_EQ(view.format.rfind(c.format, 0), 0u) << c.name << ": " << view.format;
        EXPECT_EQ(view.fileName, c.name);
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FilePlayRequest, UnreadableSongLeavesNothingPlaying) {
    PlayRequest& p = filePlayer();
    EXPECT_EQ(p.PlayEntry(PlayListEntry{"bad_status.mid", VELMORA_FIXTURES "/song", ""}), PlayOutcome::NotStarted);
    EXPECT_FALSE(messages.shown.empty());
    EXPECT_FALSE(timer.running());
}

TEST_F(FilePlayRequest, UnreadableSongLeavesThePlayingSongPlaying) {
    PlayRequest& p = filePlayer();
    ASSERT_EQ(p.PlayEntry(PlayListEntry{"format1.mid", VELMORA_FIXTURES "/song", ""}), PlayOutcome::Started);
    timer.advance(5 + 100);
    log().clear();
    EXPECT_EQ(p.PlayEntry(PlayListEntry{"bad_status.mid", VELMORA_FIXTURES "/song", ""}), PlayOutcome::NotStarted);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].rfind("bad_status.mid\nERROR:EVENT\n", 0), 0u) << messages.shown[0];
    EXPECT_TRUE(timer.running());
    EXPECT_EQ(view.title, "Conductor Name") << "the reader's busy caption gives way to the old title";
    EXPECT_TRUE(log().messages().empty()) << "no reset: the old song was not touched";
    timer.advance(500);
    EXPECT_EQ(sentHex(), (std::vector<std::string>{"80 3C 40"})) << "and it plays on";
}

TEST_F(EngineTest, FolderFifoOrDeviceUnderASongsNameIsNotReadableAndTheOldSongPlaysOn) {
    SongBuilder b;
    b.at(0, 0x90, 60, 100).at(5000, 0x80, 60, 0);
    play(b, "old.mid");
    run(5);
    std::filesystem::create_directory(dir_ / "folder.mid");
    ASSERT_EQ(::mkfifo((dir_ / "pipe.mid").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", dir_ / "device.rmi");
    for (const char* name : {"folder.mid", "pipe.mid", "device.rmi"}) {
        messages.shown.clear();
        EXPECT_EQ(request().PlayEntry(PlayListEntry{name, dir_.string(), ""}), PlayOutcome::NotStarted) << name;
        EXPECT_EQ(messages.shown, (std::vector<std::string>{std::string(name) + "\nファイルが読めません"})) << name;
    }
    EXPECT_TRUE(timer.running());
    EXPECT_EQ(view.fileName, "old.mid");
    EXPECT_EQ(loader.loads, 1) << "nothing was opened";
}

}  // namespace
}  // namespace velmora::test
