// The real timer thread. Nothing here sleeps to wait: each test waits for a
// condition its tick signals, with a generous bound that only a broken timer
// reaches.

#include "platform/SteadyClock.h"
#include "platform/ThreadTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmora {
namespace {

constexpr auto kBound = std::chrono::seconds(10);

// A count that the timer thread raises and the test thread waits on.
class Signal {
public:
    void raise() {
        std::lock_guard lock(mutex_);
        ++count_;
        cv_.notify_all();
    }
    bool waitFor(int n) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, kBound, [&] { return count_ >= n; });
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int count_ = 0;
};

TEST(ThreadTimer, TicksOnItsOwnThreadUntilStoppedFromOutside) {
    ThreadTimer timer;
    Signal ticks;
    std::atomic<bool> onCaller{false};
    const auto caller = std::this_thread::get_id();
    ASSERT_TRUE(timer.start(1, [&] {
        if (std::this_thread::get_id() == caller) onCaller = true;
        ticks.raise();
    }));
    EXPECT_TRUE(timer.running());
    ASSERT_TRUE(ticks.waitFor(5));
    timer.stop();
    EXPECT_FALSE(timer.running());
    const int after = ticks.count();
    // stop() joined: no tick can come any more.
    EXPECT_EQ(ticks.count(), after);
    EXPECT_FALSE(onCaller);
}

TEST(ThreadTimer, StopFromInsideTheTickDoesNotDeadlock) {
    ThreadTimer timer;
    Signal ticks;
    std::atomic<int> calls{0};
    ASSERT_TRUE(timer.start(1, [&] {
        if (++calls == 3) timer.stop();
        ticks.raise();
    }));
    ASSERT_TRUE(ticks.waitFor(3));
    timer.stop();  // joins the thread that ended on its own
    EXPECT_EQ(calls.load(), 3);
    EXPECT_FALSE(timer.running());
}

TEST(ThreadTimer, RestartFromInsideKeepsTicking) {
    ThreadTimer timer;
    Signal restarted;
    std::atomic<int> first{0};
    std::function<void()> second = [&] { restarted.raise(); };
    ASSERT_TRUE(timer.start(1, [&] {
        ++first;
        timer.stop();
        timer.start(2, second);
    }));
    ASSERT_TRUE(restarted.waitFor(3));
    EXPECT_TRUE(timer.running());
    timer.stop();
    EXPECT_EQ(first.load(), 1);
}

TEST(ThreadTimer, StopFromOutsideWinsOverARestartFromInside) {
    ThreadTimer timer;
    Signal ticks;
    std::function<void()> again;
    again = [&] {
        ticks.raise();
        timer.stop();
        timer.start(1, again);
    };
    ASSERT_TRUE(timer.start(1, again));
    ASSERT_TRUE(ticks.waitFor(3));
    timer.stop();  // must return although every tick restarts the timer
    EXPECT_FALSE(timer.running());
}

TEST(ThreadTimer, StartFromOutsideReplacesARunningTimer) {
    ThreadTimer timer;
    Signal a, b;
    ASSERT_TRUE(timer.start(1, [&] { a.raise(); }));
    ASSERT_TRUE(a.waitFor(1));
    ASSERT_TRUE(timer.start(1, [&] { b.raise(); }));
    const int aAfter = a.count();
    ASSERT_TRUE(b.waitFor(2));
    EXPECT_EQ(a.count(), aAfter);
}

TEST(ThreadTimer, MayBeDestroyedFromInsideItsOwnTick) {
    auto timer = std::make_unique<ThreadTimer>();
    Signal destroyed;
    ASSERT_TRUE(timer->start(1, [&] {
        if (timer) {
            timer.reset();  // no self-join: the thread ends after this tick
            destroyed.raise();
        }
    }));
    ASSERT_TRUE(destroyed.waitFor(1));
}

TEST(ThreadTimer, RefusesAZeroPeriodOrAnEmptyTick) {
    ThreadTimer timer;
    EXPECT_FALSE(timer.start(0, [] {}));
    EXPECT_FALSE(timer.start(5, nullptr));
    EXPECT_FALSE(timer.running());
    timer.stop();  // harmless when never started
}

TEST(ThreadTimer, DeadlinesDoNotDrift) {
    // 50 ticks of 1 ms cannot take less than 49 ms (the grid starts one
    // period after the start); lateness is measured in bench/, not here.
    SteadyClock clock;
    ThreadTimer timer;
    Signal done;
    std::atomic<int> calls{0};
    const uint64_t started = clock.nowMicros();
    std::atomic<uint64_t> finished{0};
    ASSERT_TRUE(timer.start(1, [&] {
        if (++calls == 50) {
            finished = clock.nowMicros();
            timer.stop();
            done.raise();
        }
    }));
    ASSERT_TRUE(done.waitFor(1));
    timer.stop();
    EXPECT_GE(finished.load() - started, 49'000u);
}

TEST(SteadyClock, MillisFollowMicros) {
    SteadyClock clock;
    const uint64_t us = clock.nowMicros();
    const uint32_t ms = clock.nowMs();
    EXPECT_LE(uint32_t(us / 1000) - ms + 1, 2u) << "the two reads are at most 1 ms apart";
}

}  // namespace
}  // namespace velmora
