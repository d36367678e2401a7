// The WRD binding on the manual clock: the engine library is a recorder of
// the calls it receives, the window a recorder of what it was asked.

#include "tests/playback/EngineFixture.h"
#include "wrd/WrdBinding.h"

#include <gmock/gmock.h>

namespace velmora::test {
namespace {

using ::testing::ElementsAre;

// Each logged call adds one string to the fixture's list, so a test can check calls and their
// order together. Setting the callback and asking for the version are not logged and so never
// appear in the expected lists. A position call also reports a changed picture through the stored
// callback, which is how the binding comes to repaint without a real engine.
class EngineCalls final : public WrdEngineLibrary {
public:
    explicit EngineCalls(std::vector<std::string>& calls) : calls_(calls) {}
    // The address of a member serves as the handle: it is not null and stays valid as long as this
    // recorder lives.
    DswrdHandle dswrdAttachHWND(void* window) override {
        calls_.push_back("attach");
        window_ = window;
        return &handle_;
    }
    void dswrdSetCallBack(DswrdHandle, DswrdCallback cb, intptr_t user) override {
        callback = cb;
        user_ = user;
    }
    int32_t dswrdOpenFile(DswrdHandle, const std::string& path) override {
        // The file name alone is logged, which keeps the changing temporary folder out of the
        // expected strings.
        calls_.push_back("open " + std::filesystem::path(path).filename().string());
        return 1;
    }
    void dswrdProcessingWRD(DswrdHandle, DswrdPosition& p) override {
        calls_.push_back("process " + std::to_string(p.tick) + "/" + std::to_string(p.tpq));
        // The hook runs before the notice, so a test can look at the binding's state while the
        // engine call is still in progress.
        if (duringProcess) duringProcess();
        if (callback) {
            const DswrdNotice n{sizeof(DswrdNotice), kDswrdPictureChanged, p.tick};
            // The notice is delivered before dswrdProcessingWRD returns, so the binding receives
            // it in the middle of its own call.
            callback(kDswrdPictureChanged, &n, user_);
        }
    }
    void dswrdRestart(DswrdHandle) override { calls_.push_back("restart"); }
    void dswrdRepaint(DswrdHandle, const DswrdSurface&) override { calls_.push_back("repaint"); }
    void dswrdReset(DswrdHandle) override { calls_.push_back("reset"); }
    void dswrdDestroy(DswrdHandle) override { calls_.push_back("destroy"); }
    int32_t dswrdGetMajorVersion() override { return 1; }
    int32_t dswrdGetMinorVersion() override { return 0; }

    DswrdCallback callback = nullptr;
    std::function<void()> duringProcess;

private:
    std::vector<std::string>& calls_;
    int handle_ = 0;
    void* window_ = nullptr;
    intptr_t user_ = 0;
};

// Showing, raising and repainting are recorded apart, so a test can tell a window that was shown
// from one that was also brought to the front. The proc flag stands for the window's timer; no
// real timer runs, and advanceAndTick() reads the flag to decide whether a tick happens.
class WindowCalls final : public WrdWindowView {
public:
    void* wrdWindowHandle() override { return this; }
    void showWrdWindow() override { shown = true; }
    void hideWrdWindow() override { shown = false; }
    void bringWrdWindowToFront() override { ++fronts; }
    void setWrdProc(bool on) override { proc = on; }
    bool wrdProcEnabled() const override { return proc; }
    void repaintWrdWindow() override { ++repaints; }
    bool shown = false, proc = false;
    int fronts = 0, repaints = 0;
};

class RecordingInfo final : public MessageSink {
public:
    void showError(const std::string& t) override { errors.push_back(t); }
    void showInfo(const std::string& t) override { infos.push_back(t); }
    std::vector<std::string> errors, infos;
};

// Joins the real binding to a real engine with recorders at the edges. Two drives are kept apart:
// timer.advance() moves the song, and WRDProc() is the tick of the WRD window. Tests that need
// something to happen between the two call them separately.
class WrdBindingTest : public ::testing::Test {
protected:
    WrdBindingTest() : dir_(MakeDir()) {
        // A plugin file present in the program folder; the recorder stands in
        // for what it would load.
        pluginDir_ = dir_ / "app";
        std::filesystem::create_directories(pluginDir_);
        std::ofstream(pluginDir_ / "dswrd.so").put('\0');
        // The binding owns the recorder this factory makes; engine is a plain pointer to the
        // latest one and must not be used once the binding has dropped it. Closing and attaching
        // again gives a new recorder, but the log goes on in the same list.
        binding = std::make_unique<WrdBinding>(PluginFolders{pluginDir_.string(), (dir_ / "none").string()}, info, [this] {
            auto lib = std::make_unique<EngineCalls>(calls);
            engine = lib.get();
            return lib;
        });
        binding->setView(&window);
        EngineParts parts{service, clock, timer, messages, view};
        parts.loader = &loader;
        parts.noticeLimit = std::chrono::milliseconds(0);
        // The engine gets the binding as a plain pointer, so the binding has to exist first and
        // outlive the engine.
        parts.follower = binding.get();
        rig = std::make_unique<Engine>(std::move(parts));
        player = &rig->player();
        binding->setPlayer(player);
        binding->WrdAttach();
        // Drops what attaching has logged, so each test starts from an empty list with the engine
        // already attached.
        calls.clear();
    }
    ~WrdBindingTest() override {
        // The engine goes first because it still points at the binding as its follower. The folder
        // is removed last, and the error code form keeps a failed removal from throwing out of a
        // destructor.
        rig.reset();
        binding.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    static std::filesystem::path MakeDir() {
        // The counter separates the fixtures of one process, the process id separates processes.
        static int n = 0;
        auto d = std::filesystem::temp_directory_path() /
                 ("velmora-wrd-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        std::filesystem::create_directories(d);
        return d;
    }
    void touch(const std::string& name) { std::ofstream(dir_ / name).put('\0'); }
    // Plays `name` (with the given companions beside it) as a list of one.
    void play(const std::string& name, std::initializer_list<const char*> companions, uint32_t lengthMs = 60000) {
        for (const char* c : companions) touch(c);
        SongBuilder b;
        // The note-off at lengthMs sets where the song ends, which the repeat test relies on.
        b.at(0, 0x90, 60, 100).at(lengthMs, 0x80, 60, 0);
        const std::string path = (dir_ / name).string();
        touch(name);
        // The notes come from memory under this path; the file on disk holds one zero byte and is
        // there for its name.
        loader.songs[path] = b.build();
        PlayListEntry e{name, dir_.string(), ""};
        player->SetPlayCount(1);
        player->SetPlayIndex(1);
        // A failed ASSERT leaves this helper but not the test that called it, so later failures in
        // the same test may just follow from this one.
        ASSERT_EQ(rig->request().PlayEntry(e), PlayOutcome::Started);
    }
    // The song clock moves on by ms and the WRD window's timer ticks once.
    void advanceAndTick(uint32_t ms) {
        timer.advance(ms);
        // With proc off the song time still moves but the binding gets no tick, as with a stopped
        // window timer.
        if (window.proc) binding->WRDProc();
    }
    int32_t songTick() { return Load(player->panel().songTick); }

    std::filesystem::path dir_, pluginDir_;
    ManualClock clock{100000};
    ManualTimer timer{clock};
    RecordingService service{clock};
    MessageRecorder messages;
    ViewRecorder view;
    MemoryLoader loader;
    RecordingInfo info;
    WindowCalls window;
    std::vector<std::string> calls;
    EngineCalls* engine = nullptr;
    std::unique_ptr<WrdBinding> binding;
    std::unique_ptr<Engine> rig;  // the program's engine, with the binding following its songs
    Player* player = nullptr;
};

TEST_F(WrdBindingTest, ASongWithAScriptShowsTheWindowAndFeedsThePositionEveryTick) {
    play("A.MID", {"A.sry"});
    EXPECT_TRUE(binding->active());
    EXPECT_TRUE(window.shown);
    EXPECT_TRUE(window.proc);
    EXPECT_EQ(binding->WrdPath(), (dir_ / "A.sry").string());
    advanceAndTick(50);
    const int32_t first = songTick();
    advanceAndTick(50);
    const int32_t second = songTick();
    // At 120 beats a minute and 480 ticks a quarter, 50 ms are 48 ticks; the bound of 30 leaves
    // room for rounding and a late start.
    EXPECT_GT(first, 30);
    EXPECT_GT(second, first);
    // The expected strings use the tick shown on the panel, so the engine must be given exactly
    // the position the user sees.
    EXPECT_THAT(calls, ElementsAre("open A.sry", "process " + std::to_string(first) + "/480",
                                   "process " + std::to_string(second) + "/480"));
    EXPECT_GE(window.repaints, 2);  // each changed picture is painted
}

TEST_F(WrdBindingTest, WithShowWrdOffTheWindowWaitsForTheButton) {
    binding->setShowWrdSetting(false);
    // Song and script differ in the case of the base name as well as of the extension.
    play("A.mid", {"a.SRY"});
    EXPECT_FALSE(window.shown);
    // The window's tick runs although the window is hidden, so the script is already in step when
    // the button shows it.
    EXPECT_TRUE(window.proc);
    binding->wrdButtonUp();
    EXPECT_TRUE(window.shown);
    EXPECT_EQ(window.fronts, 1);
    // wrdShowing() does not follow the button: it is still false with the window up.
    EXPECT_FALSE(binding->wrdShowing());
    EXPECT_TRUE(info.infos.empty());
}

struct Lookup {
    const char* name;
    std::vector<const char*> companions;
    const char* song;
    const char* found;  // "" none
};
// GoogleTest finds this by its name and parameter type and prints the row's name in failures
// instead of the raw bytes of the struct.
void PrintTo(const Lookup& l, std::ostream* os) { *os << l.name; }

// Inherits the whole fixture for touch() and dir_; the lookup itself is a free function and needs
// no playing song.
class ScriptLookup : public WrdBindingTest, public ::testing::WithParamInterface<Lookup> {};

TEST_P(ScriptLookup, FindsTheScriptBesideTheSong) {
    const Lookup& l = GetParam();
    for (const char* c : l.companions) touch(c);
    touch(l.song);
    const std::string found = FindWrdScript((dir_ / l.song).string());
    // A hit must come back in the spelling used on disk: S.MID with S.SRY beside it gives the path
    // ending in S.SRY, not one built from the song's name.
    EXPECT_EQ(found, std::string(l.found).empty() ? "" : (dir_ / l.found).string());
}

// The rows fix three rules: case is ignored, .sry wins over .wrd whichever file was created first,
// and the song's own extension does not matter. The row names become part of the test names, so
// they must be unique and hold nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, ScriptLookup,
    ::testing::Values(Lookup{"Exact", {"S.sry"}, "S.MID", "S.sry"}, Lookup{"UpperCase", {"S.SRY"}, "S.MID", "S.SRY"},
                      Lookup{"SongInLowerCase", {"SONG.Sry"}, "song.mid", "SONG.Sry"},
                      Lookup{"WrdWhenNoSry", {"S.WRD"}, "S.MID", "S.WRD"},
                      Lookup{"SryBeforeWrd", {"S.wrd", "S.sry"}, "S.MID", "S.sry"},
                      Lookup{"RmiAndRecomposerToo", {"K.sry"}, "K.RCP", "K.sry"},
                      Lookup{"OtherBaseName", {"T.sry"}, "S.MID", ""},
                      Lookup{"AFolderIsNoScript", {}, "F.MID", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WrdBindingTest, ASongWithoutAScriptHidesTheWindowAndTheButtonSaysSo) {
    // The first song turns the window and its tick on, so the checks after the second show them
    // being turned off rather than never started.
    play("A.MID", {"A.sry"});
    play("B.MID", {});
    EXPECT_FALSE(binding->active());
    EXPECT_FALSE(window.shown);
    EXPECT_FALSE(window.proc);
    binding->wrdButtonUp();
    EXPECT_THAT(info.infos, ElementsAre("SherryWRDファイルがありません"));
    EXPECT_FALSE(window.shown);
}

TEST_F(WrdBindingTest, WithoutTheLibraryTheScriptIsKnownButNothingPlaysIt) {
    // The fixture has already attached the engine, so it must be closed before the file is
    // removed; the next song then looks for the library anew and finds none.
    binding->WrdClose();
    std::filesystem::remove(pluginDir_ / "dswrd.so");
    calls.clear();
    play("A.MID", {"A.sry"});
    // active() speaks for the script and hasHandle() for the engine, and here the two differ. The
    // button needs both, so it gives the same message as for a song without a script.
    EXPECT_TRUE(binding->active());
    EXPECT_FALSE(binding->hasHandle());
    EXPECT_FALSE(window.shown);
    EXPECT_FALSE(window.proc);
    EXPECT_TRUE(calls.empty());
    binding->wrdButtonUp();
    EXPECT_THAT(info.infos, ElementsAre("SherryWRDファイルがありません"));
    // The recorder would answer 1, so 0 shows that no library was asked.
    EXPECT_EQ(binding->MajorVersion(), 0);
}

TEST_F(WrdBindingTest, PauseStopsThePositionCallsAndResumeGoesOnFromTheSameTick) {
    play("A.MID", {"A.sry"});
    advanceAndTick(1000);
    const int32_t atPause = songTick();
    player->PauseSong();
    EXPECT_FALSE(window.proc);
    calls.clear();
    // Moves the clock without running the timer, so time passes that the song must not count.
    clock.advanceMs(5000);  // paused: no tick of the WRD window runs
    advanceAndTick(0);
    EXPECT_TRUE(calls.empty());
    player->PlaySong();
    EXPECT_TRUE(window.proc);
    advanceAndTick(50);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "process " + std::to_string(songTick()) + "/480");
    EXPECT_GT(songTick(), atPause);
    // 50 ms are about 48 ticks. Had the 5000 ms of the pause been counted, the song would be some
    // 4800 ticks further on.
    EXPECT_LT(songTick(), atPause + 60);
}

TEST_F(WrdBindingTest, SeekRestartsAndPositionsInOneCallWithoutRepaints) {
    play("A.MID", {"A.sry"});
    advanceAndTick(2000);
    calls.clear();
    const int repaintsBefore = window.repaints;
    // Both start at the value that fails, so the test also fails if the hook never runs.
    bool blockedInside = false, paintedInside = true;
    engine->duringProcess = [&] {
        blockedInside = binding->repaintBlocked();
        paintedInside = binding->PaintWrd(DswrdSurface{});
    };
    player->LocateTo(30000);
    // The hook refers to locals of this test, so it is taken out before they go out of scope and
    // before further ticks could overwrite the results.
    engine->duringProcess = nullptr;
    // Worked out with the song's own tempo map, because the seek must hit this tick exactly; at
    // 120 beats a minute, 30000 ms are tick 28800.
    const uint32_t target = player->song()->tempo.MsToTick(30000);
    EXPECT_THAT(calls, ElementsAre("restart", "process " + std::to_string(target) + "/480"));
    EXPECT_TRUE(blockedInside);
    EXPECT_FALSE(paintedInside);  // no repaint reaches the engine meanwhile
    // The picture notice arrives while repaints are blocked, so the seek has to ask for this one
    // itself once it has finished.
    EXPECT_EQ(window.repaints, repaintsBefore + 1);  // one, after the seek
    EXPECT_FALSE(binding->repaintBlocked());
    calls.clear();
    advanceAndTick(50);  // the next tick continues from the target
    EXPECT_THAT(calls, ElementsAre("process " + std::to_string(player->song()->tempo.MsToTick(30050)) + "/480"));
}

TEST_F(WrdBindingTest, StopRewindsTheScript) {
    play("A.MID", {"A.sry"});
    advanceAndTick(3000);
    calls.clear();
    player->StopSong();
    EXPECT_EQ(songTick(), 0);
    // One restart and no position call: rewinding the script is enough to match a song back at
    // tick 0.
    EXPECT_THAT(calls, ElementsAre("restart"));
}

TEST_F(WrdBindingTest, TheRepeatOfASingleSongRestartsTheScriptOnTheNextTick) {
    play("A.MID", {"A.sry"}, 1000);
    advanceAndTick(900);
    calls.clear();
    // The timer is advanced alone, without the window's tick, to catch the moment in between. 900
    // + 200 ms is 100 ms into the second pass of a 1000 ms song.
    timer.advance(200);  // past the end: the song starts again in place
    EXPECT_EQ(binding->restartPending(), true);
    EXPECT_TRUE(calls.empty());  // the sequencer thread only leaves the flag
    binding->WRDProc();
    ASSERT_EQ(calls.size(), 2u);
    // The restart must come before the new position, as the script still stands near the end of
    // the first pass. The song is then about 96 ticks in, well under the 200 checked below.
    EXPECT_EQ(calls[0], "restart");
    EXPECT_EQ(binding->restartPending(), false);
    EXPECT_LT(songTick(), 200);
}

TEST_F(WrdBindingTest, APortChangeLeavesTheEngineWhereItIs) {
    play("A.MID", {"A.sry"});
    advanceAndTick(2000);
    calls.clear();
    player->ChangePort(1);
    // The song keeps its place over a port change, so a restart or an extra position call here
    // would disturb the picture for nothing.
    EXPECT_TRUE(calls.empty());
}

TEST_F(WrdBindingTest, CloseResetsAndDestroysTheEngine) {
    play("A.MID", {"A.sry"});
    calls.clear();
    binding->WrdClose();
    // The order counts: the reset needs the handle that the destroy gives up.
    EXPECT_THAT(calls, ElementsAre("reset", "destroy"));
    EXPECT_FALSE(binding->hasHandle());
    EXPECT_FALSE(window.proc);
    // The next song attaches again.
    calls.clear();
    play("B.MID", {"B.sry"});
    EXPECT_THAT(calls, ElementsAre("attach", "open B.sry"));
}

TEST_F(WrdBindingTest, WindowFlagsAndTheNoSongReset) {
    play("A.MID", {"A.sry"});
    binding->windowActivated();
    EXPECT_TRUE(binding->wrdWindowActive());
    binding->windowClosedByUser();
    EXPECT_FALSE(binding->wrdWindowActive());
    player->ClearSong();
    EXPECT_FALSE(binding->active());
    EXPECT_TRUE(binding->WrdPath().empty());
    EXPECT_FALSE(window.proc);
    calls.clear();
    // Called by hand to act as a tick that still arrives after the song is gone; it must not reach
    // the engine.
    binding->WRDProc();
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace velmora::test
