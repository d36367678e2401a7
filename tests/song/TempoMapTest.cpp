#include "song/TempoMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace velmora {
namespace {

struct Change {
    uint32_t tick, tempo;
};

TempoMap MapOf(int32_t timeBase, std::vector<Change> changes) {
    TempoMap map(timeBase);
    for (const Change& c : changes) map.append(c.tick, c.tempo);
    return map;
}

struct ConversionCase {
    std::string name;
    int32_t timeBase;
    std::vector<Change> changes;
    bool tickToMs;
    uint32_t in, out;
};

void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << "time base " << c.timeBase << ", " << c.changes.size() << (c.changes.size() == 1 ? " change, " : " changes, ")
        << (c.tickToMs ? "TickToMs(" : "MsToTick(") << c.in << ") = " << c.out;
}

class Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, GivesTheExactValue) {
    const ConversionCase& c = GetParam();
    const TempoMap map = MapOf(c.timeBase, c.changes);
    EXPECT_EQ(c.tickToMs ? map.TickToMs(c.in) : map.MsToTick(c.in), c.out);
}

const std::vector<Change> kTwoEntries = {{960, 250000}};

INSTANTIATE_TEST_SUITE_P(
    TempoMap, Conversion,
    testing::Values(
        ConversionCase{"DefaultTickToMs480", 480, {}, true, 480, 500},
        ConversionCase{"DefaultMsToTick500", 480, {}, false, 500, 480},
        ConversionCase{"TickZeroIsZero", 480, kTwoEntries, true, 0, 0},
        ConversionCase{"TwoEntriesAtChange", 480, kTwoEntries, true, 960, 1000},
        ConversionCase{"TwoEntriesAfterChange", 480, kTwoEntries, true, 1440, 1250},
        ConversionCase{"TwoEntriesMsToTick", 480, kTwoEntries, false, 1250, 1440},
        ConversionCase{"TwoEntriesMsToTickBeforeChange", 480, kTwoEntries, false, 999, 959},
        ConversionCase{"BeyondLastEntryKeepsLastTempo", 480, kTwoEntries, true, 4800, 1000 + 3840 * 250 / 480},
        // 1000 us per quarter, 2 ticks per quarter: odd ticks end on half
        // milliseconds, which round to the even neighbour.
        ConversionCase{"HalfRoundsDownToEven", 2, {{0, 1000}}, true, 1, 0},
        ConversionCase{"HalfRoundsUpToEven", 2, {{0, 1000}}, true, 3, 2},
        ConversionCase{"HalfTwoAndAHalf", 2, {{0, 1000}}, true, 5, 2},
        // The entry at tick 1 is placed at round(0.5) = 0 ms, and the rest is
        // measured from there: 0 + 1 ms, not round(1.5).
        ConversionCase{"EachSegmentRounds", 2, {{0, 1000}, {1, 1000}}, true, 3, 1},
        ConversionCase{"MsToTickRoundsOnceHalfToEven", 1, {{0, 2000}}, false, 1, 0},
        ConversionCase{"MsToTickRoundsOnceUp", 1, {{0, 2000}}, false, 3, 2},
        ConversionCase{"EqualTicksLaterRules", 480, {{960, 1000000}, {960, 250000}}, true, 1440, 1250}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

TEST(TempoMap, KeepsChangesInTickOrderWithTimes) {
    const TempoMap map = MapOf(480, {{1920, 1000000}, {960, 250000}});
    ASSERT_EQ(map.entries().size(), 3u);
    EXPECT_EQ(map.entries()[1].tick, 960u);
    EXPECT_EQ(map.entries()[1].time, 1000u);
    EXPECT_EQ(map.entries()[2].tick, 1920u);
    EXPECT_EQ(map.entries()[2].time, 1500u);
    EXPECT_EQ(map.tempoAtMs(999), 500000u);
    EXPECT_EQ(map.tempoAtMs(1000), 250000u);
    EXPECT_EQ(map.tempoAtMs(60000), 1000000u);
    EXPECT_EQ(map.tempoBeforeMs(0), 0u) << "nothing lies before the start";
    EXPECT_EQ(map.tempoBeforeMs(1000), 500000u) << "a change at exactly now has not passed";
    EXPECT_EQ(map.tempoBeforeMs(1001), 250000u);
}

TEST(TempoMap, ExtremesSaturateInsteadOfWrapping) {
    const TempoMap slow = MapOf(1, {{0, 0xFFFFFF}});
    EXPECT_EQ(slow.TickToMs(UINT32_MAX), UINT32_MAX);
    const TempoMap fast = MapOf(0x7FFF, {{0, 1}});
    EXPECT_EQ(fast.MsToTick(UINT32_MAX), UINT32_MAX);
}

TEST(TempoMap, TempoZeroTakesNoTimeAndStaysFinite) {
    const TempoMap map = MapOf(480, {{480, 0}, {960, 500000}});
    EXPECT_EQ(map.TickToMs(960), 500u);
    EXPECT_EQ(map.TickToMs(1440), 1000u);
    EXPECT_EQ(map.MsToTick(1000), 1440u);  // the 480 ticks at tempo 0 still count
    EXPECT_EQ(MapOf(480, {{0, 0}}).MsToTick(10), UINT32_MAX);
}

// MsToTick exactly as a walk from the first entry computes it.
uint32_t WalkMsToTick(const TempoMap& map, uint32_t ms) {
    double quarters = 0, prevTime = 0, prevTempo = 500000;
    for (const TempoEntry& e : map.entries()) {
        if (e.time > ms) break;
        quarters = quarters + (e.time - prevTime) * 1000 / prevTempo;
        prevTime = e.time;
        prevTempo = e.value;
    }
    return static_cast<uint32_t>(std::nearbyint(map.timeBase() * (quarters + (ms - prevTime) * 1000 / prevTempo)));
}

TEST(TempoMap, LookupsMatchTheWalkFromTheStart) {
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        const int32_t timeBase = std::uniform_int_distribution<int32_t>(1, 960)(rng);
        TempoMap map(timeBase);
        uint32_t tick = 0;
        const int changes = std::uniform_int_distribution<int>(0, 40)(rng);
        for (int i = 0; i < changes; ++i) {
            tick += std::uniform_int_distribution<uint32_t>(0, 2000)(rng);
            map.append(tick, std::uniform_int_distribution<uint32_t>(100000, 2000000)(rng));
        }
        TempoMap::Cursor cursor(map);
        for (uint32_t t = 0; t < tick + 3000; t += std::uniform_int_distribution<uint32_t>(0, 97)(rng)) {
            ASSERT_EQ(cursor.TickToMs(t), map.TickToMs(t)) << "tick " << t;
        }
        const uint32_t end = map.TickToMs(tick + 3000);
        for (uint32_t ms = 0; ms < end; ms += 13) ASSERT_EQ(map.MsToTick(ms), WalkMsToTick(map, ms)) << "ms " << ms;
    }
}

TEST(TempoMap, CursorIsExactAtTheLimits) {
    // The largest products of tempo and ticks, where an estimated quotient
    // would first go wrong.
    for (const int32_t timeBase : {1, 7, 96, 480, 7650, 32767}) {
        TempoMap map(timeBase, 0xFFFFFF);
        map.append(1u << 31, 0xFFFFFE);
        TempoMap::Cursor cursor(map);
        std::mt19937 rng(static_cast<uint32_t>(timeBase));
        uint32_t tick = 0;
        for (int i = 0; i < 20000; ++i) {
            const uint32_t step = std::uniform_int_distribution<uint32_t>(0, 400000)(rng);
            tick = tick > UINT32_MAX - step ? UINT32_MAX : tick + step;
            ASSERT_EQ(cursor.TickToMs(tick), map.TickToMs(tick)) << "time base " << timeBase << " tick " << tick;
        }
    }
}

}  // namespace
}  // namespace velmora
