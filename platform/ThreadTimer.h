#pragma once
// The sequencer's periodic timer: a thread of its own that sleeps to absolute
// deadlines on the monotonic clock (start + k periods, so the ticks never
// drift) and calls the tick at each. Between ticks the thread sleeps until
// the next deadline and wakes for nothing else but a stop() from outside,
// which wakes it at once. It asks for real-time (SCHED_FIFO) priority and
// keeps normal priority when the system refuses.
//
// Threads: start(), stop() and running() are called on the UI thread, and
// stop() and start() also from inside the tick on the timer thread itself:
// the tick at the end of a song stops its own timer, and a repeat restarts
// it. From inside, stop() never joins (no self-join); the thread ends after
// the tick returns. A start() from inside keeps the same thread and takes the
// new period and tick from the next deadline on.
// A stop() from outside always wins over a start() from inside that races
// with it, so a stop() that joins cannot wait forever.

#include "platform/Clock.h"

#include <memory>
#include <thread>

namespace velmora {

class ThreadTimer final : public PeriodicTimer {
public:
    struct Options {
        bool realtime = true;  // try SCHED_FIFO
        int priority = 20;     // SCHED_FIFO priority when realtime is granted
    };

    ThreadTimer();
    explicit ThreadTimer(Options options);
    // Joins the thread; when destroyed from inside its own tick, the thread
    // is left to finish that tick and end on its own.
    ~ThreadTimer() override;
    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;

    // Returns false for a period of 0, an empty tick or when no thread can
    // be created. A start() from outside while running restarts the timer.
    bool start(uint32_t periodMs, std::function<void()> tick) override;
    void stop() override;
    bool running() const override;
    // Whether the current (or last) timer thread runs with SCHED_FIFO.
    bool realtimeGranted() const;
    // Inside the tick: the deadline this call was due at, in microseconds on
    // the clock of SteadyClock::nowMicros(). For lateness figures.
    uint64_t deadlineMicros() const;

    struct Loop;  // the state the timer thread shares with this object

private:
    bool onTimerThread() const;

    Options options_;
    std::shared_ptr<Loop> loop_;
    std::thread thread_;
};

}  // namespace velmora
