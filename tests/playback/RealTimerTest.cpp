// The engine on the real timer thread and the monotonic clock: the UI thread
// works on the Player while the sequencer thread plays, as in the program.
// Run under ThreadSanitizer by the test script.

#include "EngineFixture.h"
#include "platform/SteadyClock.h"
#include "platform/ThreadTimer.h"

#include <thread>

namespace velmora::test {
namespace {

// Waits, without sleeping, until `done` holds or a generous limit passes.
template <typename F>
bool Eventually(F done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(RealTimer, PlaysWhileTheUiThreadWorks) {
    SteadyClock clock;
    ThreadTimer timer(ThreadTimer::Options{false, 0});
    RecordingService service(clock);
    MessageRecorder messages;
    ViewRecorder view;
    PlayerDeps deps{service, clock, timer, messages, view};
    Player player(std::move(deps), EngineSettings{1, RepeatMode::AllSongs, -1, -1, -1});

    SongBuilder b;
    for (uint32_t ms = 0; ms < 150; ms += 1) {
        b.at(ms, static_cast<uint8_t>(0x90 + ms % 16), static_cast<uint8_t>(40 + ms % 40), 90);
        b.at(ms, static_cast<uint8_t>(0xB0 + ms % 16), 7, static_cast<uint8_t>(ms % 128));
    }
    b.sysex(20, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
    b.sysex(30, {0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 'H', 'i', 0x00, 0xF7});
    // A long quiet tail, so the UI side surely sees the song running even
    // when every core is busy; the locate below skips most of it.
    b.length(3000);
    player.StartLoadedSong(b.build(), "SMF Format 1");
    Store(player.effectControls().panOffset, 140);

    // The UI side meanwhile: the instrument pop-up, the display reading.
    int polls = 0;
    ASSERT_TRUE(Eventually([&] {
        player.DispatchEvent(0xC5, static_cast<uint8_t>(polls % 128), 0);
        (void)player.panel().infoText.get();
        (void)Load(player.channels().activeNotes[1]);
        player.UpdateSliderKnob();
        ++polls;
        return Load(player.panel().markRequest) == 1 && player.SongTimeMs() > 60;
    }));
    player.PauseSong();
    EXPECT_EQ(Load(player.channels().noteMatrix[1][40]), 0);
    player.LocateTo(2950);
    player.PlaySong();
    // With no play list the song stops at its end.
    ASSERT_TRUE(Eventually([&] { return !timer.running() && Load(player.state().stopped) == -1; }));
    EXPECT_EQ(player.panel().infoText.get(), "Hi");
    player.StopAndClosePort();
    EXPECT_GT(service.logs[0]->size(), 300u);
}

}  // namespace
}  // namespace velmora::test
