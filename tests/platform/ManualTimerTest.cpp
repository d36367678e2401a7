#include "platform/ManualClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

TEST(ManualTimer, TicksOnEveryPeriodBoundaryWithTheClockOnIt) {
    ManualClock clock(1000);
    ManualTimer timer(clock);
    std::vector<uint32_t> seen;
    ASSERT_TRUE(timer.start(5, [&] { seen.push_back(clock.nowMs()); }));

    timer.advance(4);
    EXPECT_TRUE(seen.empty()) << "the first tick comes one period after the start";
    timer.advance(13);  // 1004 -> 1017
    EXPECT_EQ(seen, (std::vector<uint32_t>{1005, 1010, 1015}));
    EXPECT_EQ(clock.nowMs(), 1017u);
    timer.advance(3);
    EXPECT_EQ(seen.back(), 1020u);
}

TEST(ManualTimer, RefusesAZeroPeriod) {
    ManualClock clock;
    ManualTimer timer(clock);
    EXPECT_FALSE(timer.start(0, [] {}));
    EXPECT_FALSE(timer.running());
}

TEST(ManualTimer, StopFromInsideTheTickEndsTicking) {
    ManualClock clock;
    ManualTimer timer(clock);
    int calls = 0;
    timer.start(2, [&] {
        if (++calls == 3) timer.stop();
    });
    timer.advance(100);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(clock.nowMs(), 100u);
}

TEST(ManualTimer, RestartFromInsideTakesTheNewPeriodFromThatBoundary) {
    ManualClock clock;
    ManualTimer timer(clock);
    std::vector<uint32_t> seen;
    std::function<void()> slow = [&] { seen.push_back(clock.nowMs()); };
    timer.start(5, [&] {
        seen.push_back(clock.nowMs());
        timer.stop();
        timer.start(10, slow);  // the tick being run is replaced only after it returns
    });
    timer.advance(40);
    EXPECT_EQ(seen, (std::vector<uint32_t>{5, 15, 25, 35}));
}

TEST(ManualTimer, AdvanceToNextTickJumpsToTheBoundary) {
    ManualClock clock(7);
    ManualTimer timer(clock);
    int calls = 0;
    EXPECT_FALSE(timer.advanceToNextTick());
    timer.start(3, [&] { ++calls; });
    EXPECT_TRUE(timer.advanceToNextTick());
    EXPECT_EQ(clock.nowMs(), 10u);
    EXPECT_EQ(calls, 1);
}

TEST(ManualClock, MicrosAndMillisAgreeAcrossTheWrap) {
    ManualClock clock;
    clock.setMicros((uint64_t{1} << 32) * 1000 + 2500);
    EXPECT_EQ(clock.nowMs(), 2u);
    EXPECT_EQ(clock.nowMicros() % 1000, 500u);
}

}  // namespace
}  // namespace velmora
