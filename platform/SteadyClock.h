#pragma once
// The program's tick counter: milliseconds on CLOCK_MONOTONIC, which never
// jumps when the wall clock is set.

#include "platform/Clock.h"

namespace velmora {

class SteadyClock final : public Clock {
public:
    // Any thread; no lock, no allocation.
    uint32_t nowMs() const override;
    uint64_t nowMicros() const override;
};

}  // namespace velmora
