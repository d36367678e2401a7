#pragma once
// Carries an open port's notices to the UI thread. A port raises them on any
// thread (the audio thread says a long message is done, the ALSA writer that
// the destination has gone); they arrive on the UI thread through the Qt
// event loop, as the window messages of an output service would.
//
// Without a QCoreApplication (tests on a manual clock, tools without an event
// loop) a notice is delivered at once, on the thread that raises it.
//
// Threads: construction and destruction on the UI thread; raise() from any
// thread, without lock or allocation (a counter and an eventfd write).

#include "platform/MidiOut.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace velmora {

class PortNoticeRelay {
public:
    explicit PortNoticeRelay(std::function<void(PortNotice)> notice);
    // Posts what is still undelivered, then Closed.
    ~PortNoticeRelay();
    PortNoticeRelay(const PortNoticeRelay&) = delete;
    PortNoticeRelay& operator=(const PortNoticeRelay&) = delete;

    void raise(PortNotice kind) noexcept;

    // UI thread: delivers every notice raised so far on any relay (and those
    // a closed relay left), without running the event loop, waiting up to
    // `timeout` for one when none is there yet. What waits for a port's
    // notice calls this instead of letting window events run, so that no
    // click or close request is handled in the middle of an open or close.
    // Returns true when it delivered anything.
    static bool DeliverRaised(int timeoutMs);
    // Drops the callback: nothing more is delivered, Closed included (for a
    // port that never opened).
    void forget() { notice_ = nullptr; }

private:
    bool deliverPending();

    std::function<void(PortNotice)> notice_;
    std::array<std::atomic<uint32_t>, 4> pending_{};  // by PortNotice
    int eventFd_ = -1;                                // -1: deliver at once
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace velmora
