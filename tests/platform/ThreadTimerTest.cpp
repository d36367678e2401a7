// The real timer thread. Nothing here sleeps to wait: each test waits for a
// condition its tick signals, with a generous bound that only a broken timer
// reaches.

#include "platform/SteadyClock.h"
#include "platform/ThreadTimer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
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
    std::atomic<bool> stopReturned{false};
    std::atomic<int> ticksAfterStop{0};
    const auto caller = std::this_thread::get_id();
    ASSERT_TRUE(timer.start(1, [&] {
        if (std::this_thread::get_id() == caller) onCaller = true;
        if (stopReturned) ++ticksAfterStop;
        ticks.raise();
    }));
    EXPECT_TRUE(timer.running());
    ASSERT_TRUE(ticks.waitFor(5));
    timer.stop();
    stopReturned = true;
    EXPECT_FALSE(timer.running());
    // Another timer's ticks stand for the time in which a timer that went on
    // would have ticked again.
    ThreadTimer witness;
    Signal witnessTicks;
    ASSERT_TRUE(witness.start(1, [&] { witnessTicks.raise(); }));
    ASSERT_TRUE(witnessTicks.waitFor(10));
    witness.stop();
    EXPECT_EQ(ticksAfterStop.load(), 0);
    EXPECT_FALSE(onCaller);
}

TEST(ThreadTimer, StopFromOutsideWaitsForATickInProgress) {
    ThreadTimer timer;
    Signal entered;
    std::atomic<bool> release{false};
    std::atomic<bool> tickFinished{false};
    std::atomic<int> calls{0};
    ASSERT_TRUE(timer.start(1, [&] {
        if (++calls > 1) return;
        entered.raise();
        while (!release.load()) std::this_thread::yield();
        tickFinished = true;
    }));
    ASSERT_TRUE(entered.waitFor(1));
    std::atomic<bool> finishedWhenStopReturned{false};
    std::thread stopper([&] {
        timer.stop();
        finishedWhenStopReturned = tickFinished.load();
    });
    // running() turns false as soon as stop() has begun; only then is the
    // tick let go, so stop() is surely waiting for it.
    while (timer.running()) std::this_thread::yield();
    release = true;
    stopper.join();
    EXPECT_TRUE(finishedWhenStopReturned.load()) << "stop() returned while its tick was still running";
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

std::set<std::string> ThreadIds() {
    std::set<std::string> ids;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ids.insert(e.path().filename());
    return ids;
}

// The state letter of a thread of this process ('S' while it sleeps).
char ThreadState(const std::string& tid) {
    std::ifstream in("/proc/self/task/" + tid + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t paren = line.rfind(')');
    return paren == std::string::npos || paren + 2 >= line.size() ? '?' : line[paren + 2];
}

long VoluntarySwitches(const std::string& tid) {
    std::ifstream in("/proc/self/task/" + tid + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1;
}

TEST(ThreadTimer, SleepsUntilItsDeadlineWithoutWakingInBetween) {
    // A timer an hour from its first tick: its thread must sleep through
    // until it is stopped, not wake now and then to look for a stop.
    const std::set<std::string> before = ThreadIds();
    ThreadTimer timer(ThreadTimer::Options{.realtime = false});
    ASSERT_TRUE(timer.start(3'600'000, [] {}));
    std::string tid;
    for (const std::string& id : ThreadIds())
        if (!before.count(id)) tid = id;
    ASSERT_FALSE(tid.empty());
    // Wait until it has gone to sleep; one look at the counter after that.
    const auto giveUp = std::chrono::steady_clock::now() + kBound;
    while (ThreadState(tid) != 'S' && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    ASSERT_EQ(ThreadState(tid), 'S');
    const long asleep = VoluntarySwitches(tid);
    // Another timer's ticks stand for the time in which a polling sleep
    // would have woken several times.
    ThreadTimer witness;
    Signal witnessTicks;
    ASSERT_TRUE(witness.start(1, [&] { witnessTicks.raise(); }));
    ASSERT_TRUE(witnessTicks.waitFor(60));
    witness.stop();
    EXPECT_LE(VoluntarySwitches(tid) - asleep, 1) << "the sleeping timer thread woke in between";
    timer.stop();  // wakes it at once
    EXPECT_FALSE(timer.running());
}

TEST(ThreadTimer, RefusesAZeroPeriodOrAnEmptyTick) {
    ThreadTimer timer;
    EXPECT_FALSE(timer.start(0, [] {}));
    EXPECT_FALSE(timer.start(5, nullptr));
    EXPECT_FALSE(timer.running());
    timer.stop();  // harmless when never started
}

TEST(ThreadTimer, DeadlinesDoNotDrift) {
    // Each tick is due on the grid start + k periods: consecutive deadlines
    // lie whole periods apart (more than one only when a late tick made the
    // timer skip), and no tick runs before its deadline. 50 ticks of 1 ms
    // therefore take at least 49 ms, and the grid they ran on is exact.
    SteadyClock clock;
    ThreadTimer timer;
    Signal done;
    constexpr int kTicks = 50;
    std::array<uint64_t, kTicks> deadline{}, ran{};
    std::atomic<int> calls{0};
    const uint64_t started = clock.nowMicros();
    ASSERT_TRUE(timer.start(1, [&] {
        const int i = calls++;
        if (i >= kTicks) return;
        ran[static_cast<size_t>(i)] = clock.nowMicros();
        deadline[static_cast<size_t>(i)] = timer.deadlineMicros();
        if (i == kTicks - 1) {
            timer.stop();
            done.raise();
        }
    }));
    ASSERT_TRUE(done.waitFor(1));
    timer.stop();
    // The first deadline is one period after the start (the microsecond
    // counters of the two clocks agree to within their rounding).
    EXPECT_GE(deadline[0] + 1, started + 1000);
    uint64_t skipped = 0;
    for (size_t i = 0; i < kTicks; ++i) {
        EXPECT_GE(ran[i] + 1, deadline[i]) << "tick " << i << " ran before its deadline";
        if (i == 0) continue;
        const uint64_t step = deadline[i] - deadline[i - 1];
        // Deadlines are kept in nanoseconds; their microseconds may round
        // either way.
        const uint64_t periods = (step + 500) / 1000;
        EXPECT_GE(periods, 1u) << "tick " << i;
        EXPECT_LE(step > periods * 1000 ? step - periods * 1000 : periods * 1000 - step, 1u)
            << "tick " << i << " is " << step << " us after the one before: off the grid";
        skipped += periods - 1;
    }
    // Upper bound: the whole run spans exactly 49 periods plus those skipped.
    const uint64_t span = deadline[kTicks - 1] - deadline[0];
    EXPECT_NEAR(static_cast<double>(span), (49.0 + static_cast<double>(skipped)) * 1000.0, 2.0);
    EXPECT_GE(ran[kTicks - 1] - started, 49'000u);
}

TEST(SteadyClock, MillisFollowMicros) {
    SteadyClock clock;
    const uint64_t us = clock.nowMicros();
    const uint32_t ms = clock.nowMs();
    EXPECT_LE(uint32_t(us / 1000) - ms + 1, 2u) << "the two reads are at most 1 ms apart";
}

}  // namespace
}  // namespace velmora
