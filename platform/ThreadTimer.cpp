#include "platform/ThreadTimer.h"

#include "platform/ThreadRole.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <system_error>
#include <utility>

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

namespace velmora {

namespace {

constexpr int64_t kNanosPerMs = 1'000'000;

int64_t MonotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

struct ThreadTimer::Loop {
    std::function<void()> tick;  // timer thread only, once running
    int64_t periodNanos = 0;
    int64_t firstDeadline = 0;   // fixed by start(), so a slow thread start does not shift the grid
    std::atomic<int64_t> deadline{0};  // of the tick being run, for figures

    // A restart requested from inside the tick; timer thread only.
    bool restartPending = false;
    std::function<void()> pendingTick;
    int64_t pendingPeriodNanos = 0;

    std::atomic<bool> stopFromInside{false};  // set and cleared by the tick
    std::atomic<bool> cancelled{false};       // set from outside, never cleared
    // The sleep between ticks: the timer thread waits for the next deadline
    // or for `cancelled`, whichever comes first. The lock is held only around
    // that wait and around setting `cancelled`, never while the tick runs.
    std::mutex wakeMutex;
    std::condition_variable wake;
    std::atomic<bool> active{true};           // what running() reports
    std::atomic<bool> realtime{false};
    // Set once start() has stored the thread object, which the tick may then
    // touch (a stop or destruction from inside).
    std::atomic<bool> published{false};

    bool ending() const {
        return cancelled.load(std::memory_order_acquire) || stopFromInside.load(std::memory_order_acquire);
    }
};

namespace {

// The loop whose tick this thread is running, so that stop() and start()
// know when they are called from inside.
thread_local const ThreadTimer::Loop* tCurrentLoop = nullptr;

void RunLoop(ThreadTimer::Loop& loop, ThreadTimer::Options options) {
    tCurrentLoop = &loop;
    // The tick never waits for an output's queue: what finds it full is dropped.
    MarkThreadNeverWaits();
    // start() is a few instructions from publishing; wait for it with normal
    // priority still, so that a real-time spin can never hold off the thread
    // that is to publish.
    while (!loop.published.load(std::memory_order_acquire)) std::this_thread::yield();
    // The default timer slack (50 us) would make every wake-up late by that much.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    if (options.realtime) {
        sched_param param{};
        param.sched_priority = options.priority;
        loop.realtime.store(pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0);
    }

    int64_t deadline = loop.firstDeadline;
    for (;;) {
        // CLOCK_MONOTONIC is the steady clock's own, so the deadline carries over as it is.
        {
            const std::chrono::steady_clock::time_point due{std::chrono::nanoseconds(deadline)};
            std::unique_lock lock(loop.wakeMutex);
            loop.wake.wait_until(lock, due, [&] { return loop.cancelled.load(std::memory_order_acquire); });
        }
        if (loop.ending()) break;

        loop.deadline.store(deadline, std::memory_order_relaxed);
        loop.tick();

        if (loop.cancelled.load(std::memory_order_acquire)) break;
        if (loop.restartPending) {
            loop.restartPending = false;
            loop.tick = std::move(loop.pendingTick);
            loop.pendingTick = nullptr;
            loop.periodNanos = loop.pendingPeriodNanos;
            deadline = MonotonicNanos() + loop.periodNanos;
            continue;
        }
        if (loop.stopFromInside.load(std::memory_order_acquire)) break;

        // Keep to the grid of the first deadline; after a long tick, skip the
        // deadlines already passed instead of calling the tick in a burst
        // (the tick sends every overdue event anyway).
        deadline += loop.periodNanos;
        const int64_t now = MonotonicNanos();
        if (deadline <= now) deadline += ((now - deadline) / loop.periodNanos + 1) * loop.periodNanos;
    }
    tCurrentLoop = nullptr;
}

}  // namespace

ThreadTimer::ThreadTimer() : ThreadTimer(Options{}) {}

ThreadTimer::ThreadTimer(Options options) : options_(options) {}

ThreadTimer::~ThreadTimer() {
    if (onTimerThread()) {
        loop_->cancelled.store(true, std::memory_order_release);
        loop_->active.store(false);
        thread_.detach();  // the thread holds its own share of the loop
        return;
    }
    stop();
}

bool ThreadTimer::onTimerThread() const { return loop_ && tCurrentLoop == loop_.get(); }

bool ThreadTimer::start(uint32_t periodMs, std::function<void()> tick) {
    if (periodMs == 0 || !tick) return false;
    if (onTimerThread()) {
        Loop& loop = *loop_;
        if (loop.cancelled.load(std::memory_order_acquire)) return false;
        loop.pendingTick = std::move(tick);
        loop.pendingPeriodNanos = int64_t(periodMs) * kNanosPerMs;
        loop.restartPending = true;
        loop.stopFromInside.store(false, std::memory_order_release);
        loop.active.store(true);
        return true;
    }
    stop();
    // loop_ is set before the thread exists: its first tick may already ask
    // onTimerThread().
    loop_ = std::make_shared<Loop>();
    loop_->tick = std::move(tick);
    loop_->periodNanos = int64_t(periodMs) * kNanosPerMs;
    loop_->firstDeadline = MonotonicNanos() + loop_->periodNanos;
    try {
        thread_ = std::thread([loop = loop_, options = options_] { RunLoop(*loop, options); });
    } catch (const std::system_error&) {
        loop_.reset();
        return false;
    }
    // From the store on, the tick may destroy this object: only the local
    // share of the loop is used after it.
    const std::shared_ptr<Loop> loop = loop_;
    loop->published.store(true, std::memory_order_release);
    return true;
}

void ThreadTimer::stop() {
    if (!loop_) return;
    if (onTimerThread()) {
        loop_->restartPending = false;
        loop_->stopFromInside.store(true, std::memory_order_release);
        loop_->active.store(false);
        return;
    }
    {
        // Under the lock, so that the timer thread is either before its check
        // of the flag or already waiting, and the wake-up cannot be lost.
        std::lock_guard lock(loop_->wakeMutex);
        loop_->cancelled.store(true, std::memory_order_release);
    }
    loop_->wake.notify_all();
    loop_->active.store(false);
    if (thread_.joinable()) thread_.join();
}

bool ThreadTimer::running() const { return loop_ && loop_->active.load(); }

bool ThreadTimer::realtimeGranted() const { return loop_ && loop_->realtime.load(); }

uint64_t ThreadTimer::deadlineMicros() const {
    return loop_ ? static_cast<uint64_t>(loop_->deadline.load(std::memory_order_relaxed) / 1000) : 0;
}

}  // namespace velmora
