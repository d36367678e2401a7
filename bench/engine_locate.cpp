// The time of LocateTo to the middle of a 1-million-event song: the chase is
// one pass over the events before the target, through the dispatcher. Then
// the same chases on the built-in synthesizer's real queue (the audio driver
// the desktop has, else rendered into nothing): how many messages the chase
// sends, how many were lost (none may be), how long the locate took with the
// UI thread waiting for room, and when the synthesizer had applied them all.
// Usage: bench_engine_locate [events, default 1000000]

#include "engine_song.h"
#include "platform/SystemMidiOut.h"
#include "playback/SilentPlayer.h"

#include <thread>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace velmora;

namespace {

// 600 pitch bends on each of 16 channels, then volume 20 and program 40 at
// 10 s, a note at 20 s.
std::unique_ptr<Song> BendSong() {
    auto song = std::make_unique<Song>();
    song->smfFormat = 1;
    song->timeBase = 480;
    song->tempo = TempoMap(480);
    for (uint8_t c = 0; c < 16; ++c) {
        Track& t = song->tracks.emplace_back();
        auto add = [&](uint32_t ms, uint8_t status, uint8_t d1, uint8_t d2) {
            Event e;
            e.ms = ms;
            e.tick = ms * 96 / 100;
            e.status = status;
            e.data1 = d1;
            e.data2 = d2;
            e.dataCount = (status & 0xF0) == 0xC0 ? 1 : 2;
            t.events.push_back(e);
        };
        for (uint32_t i = 0; i < 600; ++i) add(i * 15, static_cast<uint8_t>(0xE0 | c), 0, static_cast<uint8_t>(64 + i % 8));
        add(10000, static_cast<uint8_t>(0xB0 | c), 7, 20);
        add(10000, static_cast<uint8_t>(0xC0 | c), 40, 0);
        add(20000, static_cast<uint8_t>(0x90 | c), 60, 100);
    }
    song->trackCount = 16;
    song->songLengthMs = 20000;
    song->lengthSec = 20;
    return song;
}

void ChaseOnTheSynthesizer(const char* what, std::unique_ptr<Song> song, uint32_t target) {
    MidiOutConfig config;
    config.alsa = false;
    config.synth.silentFallback = true;
    SystemMidiOut service(config);
    ManualClock clock(1000);
    ManualTimer timer(clock);
    DroppedMessages messages;
    PlayerView view;
    PlayerDeps deps(service, clock, timer, messages, view);
    Player player(std::move(deps));
    player.StartLoadedSong(std::move(song), "SMF Format 1");
    if (!player.PortOpen()) {
        std::printf("%s: the synthesizer did not open: %s\n", what, service.lastError().c_str());
        return;
    }
    timer.advance(5);
    SynthCore* core = service.synth().core();  // only its atomic count is read while the port is open
    // Let the start's resets be applied first.
    for (uint64_t last = ~0ull; last != core->appliedCount();) {
        last = core->appliedCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const uint64_t before = core->appliedCount();
    const auto t0 = std::chrono::steady_clock::now();
    player.LocateTo(target);
    const auto t1 = std::chrono::steady_clock::now();
    // The locate's last message is the program resend of channel 16; wait
    // until the count stops moving.
    uint64_t applied = core->appliedCount();
    auto t2 = std::chrono::steady_clock::now();
    for (int still = 0; still < 5; std::this_thread::sleep_for(std::chrono::microseconds(500))) {
        const uint64_t now = core->appliedCount();
        if (now != applied) {
            applied = now;
            t2 = std::chrono::steady_clock::now();
            still = 0;
        } else {
            ++still;
        }
    }
    std::printf("%s, driver %s: the chase sent %llu messages, %llu lost; LocateTo took %.1f ms, the synthesizer "
                "had applied them all %.1f ms after the start of the locate\n",
                what, service.synth().audioDriver().c_str(), static_cast<unsigned long long>(applied - before),
                static_cast<unsigned long long>(player.DroppedMessages()),
                std::chrono::duration<double, std::milli>(t1 - t0).count(),
                std::chrono::duration<double, std::milli>(t2 - t0).count());
}

}  // namespace

int main(int argc, char** argv) {
    const uint32_t events = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 1000000;
    // 16 tracks of 240 events a second.
    const uint32_t seconds = (events + 3839) / 3840;
    std::unique_ptr<Song> song = bench::MakeDenseSong(seconds, 240);
    const uint32_t total = song->eventCount();
    const uint32_t middle = song->songLengthMs / 2;

    SilentPlayer rig;
    Player& player = rig.player;
    player.StartLoadedSong(std::move(song), "SMF Format 1");
    rig.timer.advance(5);

    double best = 1e9, sum = 0;
    const int runs = 10;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        player.LocateTo(middle);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, ms);
        sum += ms;
    }
    std::printf("LocateTo(%u ms) in a song of %u events (%u s): best %.2f ms, mean %.2f ms over %d runs\n", middle, total,
                seconds, best, sum / runs, runs);

    ChaseOnTheSynthesizer("600 bends x 16 channels located to 15 s", BendSong(), 15000);
    ChaseOnTheSynthesizer("dense song located to its middle", bench::MakeDenseSong(seconds, 240), middle);
    return 0;
}
