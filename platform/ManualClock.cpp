#include "platform/ManualClock.h"

#include <utility>

namespace velmora {

bool ManualTimer::start(uint32_t periodMs, std::function<void()> tick) {
    if (periodMs == 0 || !tick) return false;
    if (inTick_) {
        // The tick that is running must stay alive until it returns.
        pendingTick_ = std::move(tick);
        pendingPeriodMs_ = periodMs;
        restartPending_ = true;
        running_ = true;
        return true;
    }
    tick_ = std::move(tick);
    periodMs_ = periodMs;
    nextDueMicros_ = clock_.nowMicros() + uint64_t{periodMs} * 1000;
    running_ = true;
    return true;
}

void ManualTimer::stop() {
    running_ = false;
    restartPending_ = false;
}

void ManualTimer::runTick() {
    clock_.setMicros(nextDueMicros_);
    inTick_ = true;
    ++tickCount_;
    tick_();
    inTick_ = false;
    if (restartPending_) {
        restartPending_ = false;
        tick_ = std::move(pendingTick_);
        pendingTick_ = nullptr;
        periodMs_ = pendingPeriodMs_;
    }
    nextDueMicros_ += uint64_t{periodMs_} * 1000;
}

void ManualTimer::advance(uint32_t ms) {
    const uint64_t target = clock_.nowMicros() + uint64_t{ms} * 1000;
    while (running_ && nextDueMicros_ <= target) runTick();
    clock_.setMicros(target);
}

bool ManualTimer::advanceToNextTick() {
    if (!running_) return false;
    runTick();
    return true;
}

}  // namespace velmora
