// Damaged input must never crash the reader, make it hang or read outside
// the bytes (the sanitizer builds run these too), and whatever it accepts
// must be a song the player can walk without further checks.

#include "song/SmfReader.h"

#include "SmfBuilder.h"
#include "song/Rmi.h"

#include <gtest/gtest.h>

#include <random>

namespace velmora {
namespace {

using namespace velmora::test;

Bytes SampleSong() {
    return Smf(1, 480, {TrackData({{0, Meta(0x03, Text("Name"))}, {0, Tempo(500000)}, {0, TimeSig(3, 3)},
                                   {960, Tempo(300000)}, {0, kEndOfTrack}}),
                        TrackData({{0, SysEx({0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7})},
                                   {0, {0xC0, 1}}, {0, {0x90, 60, 100}}, {120, {62, 100}}, {120, {0x80, 60, 0}},
                                   {0, {0xE0, 0, 64}}, {200, {0xB0, 7, 100}}, {0, kEndOfTrack}})});
}

// Checks the promises the player relies on.
void ExpectPlayable(const Song& s) {
    EXPECT_EQ(s.trackCount, s.tracks.size());
    EXPECT_GT(s.timeBase, 0);
    EXPECT_GE(s.quartersPerBar, 1);
    for (const Track& t : s.tracks) {
        uint32_t tick = 0, ms = 0;
        for (const Event& e : t.events) {
            ASSERT_GE(e.tick, tick);
            ASSERT_GE(e.ms, ms);
            tick = e.tick;
            ms = e.ms;
            if (e.isChannel()) {
                ASSERT_GE(e.status, 0x80);
                ASSERT_TRUE(e.dataCount == 1 || e.dataCount == 2);
            } else {
                ASSERT_TRUE(e.status == 0xF0 || e.status == 0xF7 || e.status == 0xFF);
                ASSERT_GE(e.body, 1u);
                ASSERT_LE(e.body, s.bodies.size());
                const Body& b = s.bodies[e.body - 1];
                ASSERT_LE(b.offset + b.length, s.bodyBytes.size());
            }
        }
    }
}

TEST(Robustness, EveryPrefixOfASong) {
    const Bytes full = SampleSong();
    for (size_t n = 0; n <= full.size(); ++n) {
        const Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        const SmfResult r = ReadSmf(prefix);
        if (r.song) {
            ExpectPlayable(*r.song);
        } else {
            EXPECT_FALSE(r.error.empty()) << HexDump(prefix);
        }
        // Once the first track's chunk header is there; a header alone is no song.
        if (n >= 22) {
            EXPECT_TRUE(r.song) << "a cut-off song plays what is there: " << HexDump(prefix);
        }
    }
}

TEST(Robustness, RandomDamage) {
    const Bytes seed = SampleSong();
    std::mt19937 rng(20261220);
    for (int round = 0; round < 20000; ++round) {
        Bytes b = seed;
        const int edits = std::uniform_int_distribution<int>(1, 8)(rng);
        for (int i = 0; i < edits && !b.empty(); ++i) {
            const size_t at = std::uniform_int_distribution<size_t>(0, b.size() - 1)(rng);
            switch (rng() % 4) {
            case 0: b[at] = static_cast<uint8_t>(rng()); break;
            case 1: b[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
            case 2: b.erase(b.begin() + static_cast<std::ptrdiff_t>(at)); break;
            default: b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng())); break;
            }
        }
        const SmfResult r = ReadSmf(b);
        if (r.song) {
            ExpectPlayable(*r.song);
            if (testing::Test::HasFailure()) FAIL() << HexDump(b);
            (void)r.song->tempo.MsToTick(r.song->songLengthMs);
        } else {
            ASSERT_FALSE(r.error.empty()) << HexDump(b);
        }
        (void)FindEmbeddedSmf(b);
    }
}

}  // namespace
}  // namespace velmora
