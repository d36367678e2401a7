// The time of LocateTo to the middle of a 1-million-event song: the chase is
// one pass over the events before the target, through the dispatcher.
// Usage: bench_engine_locate [events, default 1000000]

#include "engine_song.h"
#include "playback/SilentPlayer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace velmora;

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
    return 0;
}
