#pragma once
// The sequencer's time sources: a millisecond counter on the monotonic clock
// and a periodic timer whose callback runs on a thread of its own. Tests use
// the manual pair, which calls the callback from advance() on the test thread.

#include <cstdint>
#include <functional>
#include <memory>

namespace velmora {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic counter (wraps like a 32-bit tick count).
    // Any thread.
    virtual uint32_t nowMs() const = 0;
    // The same counter in microseconds, not wrapped, for records that need
    // finer times than the tick (message logs, lateness figures). Its value
    // divided by 1000 and cut to 32 bits equals nowMs(). Any thread.
    virtual uint64_t nowMicros() const { return uint64_t{nowMs()} * 1000; }
};

// Called from the UI thread (start, stop, running) and from inside its own
// callback (stop, and start again to restart with a new period).
class PeriodicTimer {
public:
    virtual ~PeriodicTimer() = default;
    // Starts calling `tick` every periodMs milliseconds, on deadlines fixed
    // against the monotonic clock. Returns false when the timer cannot run.
    virtual bool start(uint32_t periodMs, std::function<void()> tick) = 0;
    // Stops the timer; when called from outside the callback, returns after a
    // callback already running has finished. Safe to call from the callback.
    virtual void stop() = 0;
    virtual bool running() const = 0;
};

}  // namespace velmora
