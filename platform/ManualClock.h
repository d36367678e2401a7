#pragma once
// The manual pair of time sources, for tests and for rendering faster than
// real time: a clock that moves only when told, and a periodic timer that
// calls its tick from advance() on the calling thread, with the clock
// standing exactly on each period boundary.

#include "platform/Clock.h"

#include <atomic>

namespace velmora {

class ManualClock final : public Clock {
public:
    explicit ManualClock(uint32_t startMs = 0) : micros_(uint64_t{startMs} * 1000) {}

    // Any thread.
    uint32_t nowMs() const override { return static_cast<uint32_t>(nowMicros() / 1000); }
    uint64_t nowMicros() const override { return micros_.load(std::memory_order_acquire); }

    // The thread that drives the test or the rendering.
    void setMicros(uint64_t micros) { micros_.store(micros, std::memory_order_release); }
    void advanceMs(uint32_t ms) { setMicros(nowMicros() + uint64_t{ms} * 1000); }
    void advanceMicros(uint64_t micros) { setMicros(nowMicros() + micros); }

private:
    std::atomic<uint64_t> micros_;
};

// The first tick comes one period after start(), as with the real timer.
// start() and stop() may be called from inside the tick; a restart from
// inside counts its first period from the boundary it was made on.
class ManualTimer final : public PeriodicTimer {
public:
    explicit ManualTimer(ManualClock& clock) : clock_(clock) {}

    bool start(uint32_t periodMs, std::function<void()> tick) override;
    void stop() override;
    bool running() const override { return running_; }

    // Moves the clock forward by ms, calling the tick at every period
    // boundary on the way (the clock reads the boundary during the call).
    void advance(uint32_t ms);
    // Moves the clock to the next boundary and ticks once; false when the
    // timer does not run.
    bool advanceToNextTick();

    uint32_t periodMs() const { return periodMs_; }
    uint64_t tickCount() const { return tickCount_; }

private:
    void runTick();

    ManualClock& clock_;
    std::function<void()> tick_;
    std::function<void()> pendingTick_;  // a start() from inside the tick
    uint32_t pendingPeriodMs_ = 0;
    bool restartPending_ = false;
    bool inTick_ = false;
    bool running_ = false;
    uint32_t periodMs_ = 0;
    uint64_t nextDueMicros_ = 0;
    uint64_t tickCount_ = 0;
};

}  // namespace velmora
