#include "platform/SteadyClock.h"

#include <ctime>

namespace velmora {

namespace {
uint64_t MonotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1'000'000'000u + uint64_t(ts.tv_nsec);
}
}  // namespace

uint32_t SteadyClock::nowMs() const { return static_cast<uint32_t>(MonotonicNanos() / 1'000'000u); }

uint64_t SteadyClock::nowMicros() const { return MonotonicNanos() / 1000u; }

}  // namespace velmora
