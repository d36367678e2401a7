// The engine on its own, linked without the play list and the WRD window: a
// song handed over loaded plays on the manual clock, and what follows the
// song hears of every step.

#include "platform/RecordingMidiOut.h"
#include "playback/SilentPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::test {
namespace {

struct FollowerRecorder final : SongFollower {
    void songStarting(const std::string& path) override { calls.push_back("start " + path); }
    void songCleared() override { calls.push_back("cleared"); }
    void paused() override { calls.push_back("paused"); }
    void resumed() override { calls.push_back("resumed"); }
    void stopped() override { calls.push_back("stopped"); }
    void located(uint32_t ms) override { calls.push_back("located " + std::to_string(ms)); }
    bool following() const override { return true; }
    bool engaged() const override { return true; }
    void repeated() override { ++repeats; }
    std::vector<std::string> calls;
    std::atomic<int> repeats{0};
};

std::unique_ptr<Song> OneNote(uint32_t lengthMs) {
    auto song = std::make_unique<Song>();
    song->smfFormat = 0;
    song->timeBase = 480;
    song->tempo = TempoMap(480);
    song->tracks.emplace_back();
    Event on;
    on.status = 0x90;
    on.data1 = 60;
    on.data2 = 100;
    on.dataCount = 2;
    Event off = on;
    off.status = 0x80;
    off.ms = 100;
    off.tick = 96;
    song->tracks[0].events = {on, off};
    song->trackCount = 1;
    song->songLengthMs = lengthMs;
    song->lengthSec = (lengthMs + 500) / 1000;
    song->lastTick = 96;
    return song;
}

TEST(EngineAlone, PlaysALoadedSongAndTellsItsFollowerOfEveryStep) {
    ManualClock clock{1000};
    ManualTimer timer{clock};
    NullMidiOutService service;
    DroppedMessages messages;
    PlayerView view;
    FollowerRecorder follower;
    PlayerDeps deps = SilentPlayer::Deps(service, clock, timer, messages, view);
    deps.follower = &follower;
    Player player(std::move(deps), EngineSettings{5, RepeatMode::SingleSong, -1, -1, -1});
    player.SetPlayCount(1);

    ASSERT_TRUE(player.StartLoadedSong(LoadedSong{OneNote(500), "SMF Format 0", "/w/a.rmi.mid", "a.rmi", "/m/a.rmi"}));
    EXPECT_TRUE(timer.running());
    EXPECT_EQ(player.state().currentFile, "a.rmi");
    EXPECT_EQ(player.state().playPath, "/w/a.rmi.mid");
    timer.advance(50);
    EXPECT_EQ(Load(player.channels().noteMatrix[1][60]), -1);
    player.PauseSong();
    player.PlaySong();
    player.LocateTo(200);
    timer.advance(400);  // past the end: the song begins again in place
    EXPECT_EQ(follower.repeats.load(), 1);
    player.StopSong();
    player.ClearSong();
    EXPECT_EQ(follower.calls, (std::vector<std::string>{"start /m/a.rmi", "paused", "resumed", "located 200",
                                                        "stopped", "cleared"}));
    EXPECT_EQ(player.song(), nullptr);
}

}  // namespace
}  // namespace velmora::test
