#pragma once
// A dense generated song for the engine figures: 16 tracks, one per channel,
// notes, controllers, pitch bend and program changes, with a tempo change
// every two seconds. Times come from the song's own tempo map.

#include "song/Song.h"

#include <cstdint>
#include <memory>

namespace velmora::bench {

inline std::unique_ptr<Song> MakeDenseSong(uint32_t seconds, uint32_t eventsPerSecondPerTrack) {
    auto song = std::make_unique<Song>();
    song->smfFormat = 1;
    song->timeBase = 480;
    song->tempo = TempoMap(480);
    // 120 bpm gives 960 ticks a second; the tempo swings around it.
    const uint32_t ticksPerSecond = 960;
    for (uint32_t s = 2; s < seconds + 4; s += 2)
        song->tempo.append(s * ticksPerSecond, s % 4 == 0 ? 450000u : 550000u);
    const uint32_t lastTick = seconds * ticksPerSecond;
    const uint32_t step = ticksPerSecond / eventsPerSecondPerTrack ? ticksPerSecond / eventsPerSecondPerTrack : 1;
    uint32_t rng = 12345;
    auto next = [&] {
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        return rng;
    };
    for (int c = 0; c < 16; ++c) {
        Track t;
        uint8_t note = 0;
        bool sounding = false;
        uint32_t i = 0;
        for (uint32_t tick = static_cast<uint32_t>(c) % step; tick < lastTick; tick += step, ++i) {
            Event e;
            e.tick = tick;
            e.ms = song->tempo.TickToMs(tick);
            e.dataCount = 2;
            const uint32_t r = next();
            if (i % 64 == 0) {
                e.status = static_cast<uint8_t>(0xC0 | c);
                e.data1 = static_cast<uint8_t>(r % 128);
                e.dataCount = 1;
            } else if (i % 2 == 0) {
                if (sounding) {
                    e.status = static_cast<uint8_t>(0x80 | c);
                    e.data1 = note;
                } else {
                    note = static_cast<uint8_t>(36 + r % 60);
                    e.status = static_cast<uint8_t>(0x90 | c);
                    e.data1 = note;
                    e.data2 = static_cast<uint8_t>(40 + r % 80);
                }
                sounding = !sounding;
            } else if (i % 8 == 1) {
                e.status = static_cast<uint8_t>(0xE0 | c);
                e.data1 = static_cast<uint8_t>(r % 128);
                e.data2 = static_cast<uint8_t>((r >> 8) % 128);
            } else {
                static const uint8_t kControllers[] = {1, 7, 10, 11, 91, 93, 64};
                e.status = static_cast<uint8_t>(0xB0 | c);
                e.data1 = kControllers[(r >> 3) % 7];
                e.data2 = static_cast<uint8_t>((r >> 11) % 128);
            }
            t.events.push_back(e);
        }
        song->tracks.push_back(std::move(t));
    }
    song->trackCount = 16;
    song->lastTick = lastTick;
    song->songLengthMs = song->tempo.TickToMs(lastTick);
    song->lengthSec = song->songLengthMs / 1000;
    return song;
}

}  // namespace velmora::bench
