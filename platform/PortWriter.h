#pragma once
// The thread that owns an output which may block (an ALSA sequencer client):
// messages from any thread go into a queue, and this thread hands them on to
// the output in queue order. It sleeps in poll() on a wake-up descriptor and
// on the output's own descriptors (the sequencer's announcements), and calls
// onWake() at every wake-up before it delivers.
//
// Stopping delivers everything pushed before stop() was called, so the
// note-offs and the reset that a port change or a close sends last still
// reach the destination.
//
// Threads: push() from any thread (no lock, no allocation; the sequencer
// thread's rules of MidiMessageQueue apply). start() and stop() on the thread
// that owns the output object. deliver and onWake run on the writer thread.

#include "platform/MidiMessageQueue.h"

#include <atomic>
#include <functional>
#include <span>
#include <thread>
#include <vector>

#include <poll.h>

namespace velmora {

class PortWriter {
public:
    using Deliver = std::function<void(MidiMessageKind, std::span<const uint8_t>)>;

    PortWriter() = default;
    ~PortWriter() { stop(); }
    PortWriter(const PortWriter&) = delete;
    PortWriter& operator=(const PortWriter&) = delete;

    // False when no wake-up descriptor or thread can be made.
    bool start(Deliver deliver, std::function<void()> onWake = {}, std::vector<pollfd> outputFds = {});
    // Delivers what was pushed so far, then ends the thread. Idempotent.
    void stop();

    bool push(MidiMessageKind kind, std::span<const uint8_t> bytes);
    // Writer thread: true once stop() was called (a slow destination is then
    // not waited for).
    bool stopping() const { return stop_.load(std::memory_order_acquire); }
    uint64_t dropped() const { return queue_.dropped(); }

private:
    void wake();
    void run(std::vector<pollfd> fds);

    MidiMessageQueue queue_;
    Deliver deliver_;
    std::function<void()> onWake_;
    int wakeFd_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

}  // namespace velmora
