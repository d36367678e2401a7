#pragma once
// A bounded lock-free queue of MIDI messages from many producers to one
// consumer: the hand-over between the threads that send (the sequencer
// thread and the UI thread, possibly at the same time) and the thread that
// owns an output (the synthesizer's audio thread, the ALSA writer).
//
// Storage is a ring of fixed slots allocated once. A message takes one slot
// per 48 bytes; a producer reserves all its slots with one compare-and-swap,
// so a long message is contiguous and messages are taken out in the order
// their slots were reserved (each producer's own messages in send order).
// When the ring has no room, a producer on a thread that may wait (see
// ThreadRole.h: every thread but the sequencer's) waits until the consumer
// has made room; on the sequencer thread the message is dropped and counted.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace velmora {

enum class MidiMessageKind : uint8_t {
    Short,  // 1 to 3 bytes
    Long,   // a system exclusive message, F0 ... F7
    Reset,  // the output's reset: no bytes
    // The built-in synthesizer back to its state after loading, in turn
    // with the messages around it (its own queue only): no bytes.
    SystemReset,
};

class MidiMessageQueue {
public:
    static constexpr size_t kSlotBytes = 48;
    // How long a waiting producer waits for a consumer that does not drain.
    static constexpr int kWaitLimitMs = 2000;

    // slotCount is rounded up to a power of two (at least 2).
    explicit MidiMessageQueue(size_t slotCount = 4096);
    MidiMessageQueue(const MidiMessageQueue&) = delete;
    MidiMessageQueue& operator=(const MidiMessageQueue&) = delete;

    // Any thread: no lock, no allocation. When the ring is full, waits for
    // room on a thread that may wait (up to waitLimit, for a consumer that
    // has stopped), else drops. False (and counted in dropped()) when the
    // message was dropped or is longer than maxMessageBytes().
    bool push(MidiMessageKind kind, std::span<const uint8_t> bytes);
    // Never waits and never counts: false when there is no room now.
    bool tryPush(MidiMessageKind kind, std::span<const uint8_t> bytes);
    // Counts a message the owner gave up on.
    void countDropped() { dropped_.fetch_add(1, std::memory_order_relaxed); }
    // Whether the consumer has taken everything pushed so far.
    bool empty() const;

    // Consumer thread only. Calls fn(kind, bytes) for every message ready, in
    // order; the bytes are valid during the call. Returns how many it took.
    template <typename Fn>
    size_t drain(Fn&& fn);

    // Half the ring, so that one long message never blocks the others for long.
    size_t maxMessageBytes() const { return (mask_ + 1) / 2 * kSlotBytes; }
    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    struct Slot {
        std::atomic<uint64_t> seq;  // position + 1 when filled, position when free
        uint32_t length;            // first slot of a message: its byte count
        uint32_t slotCount;         // first slot: how many slots it takes
        MidiMessageKind kind;
        uint8_t data[kSlotBytes];
    };

    // Consumer: whether a message is ready, and its bytes gathered.
    bool front(MidiMessageKind& kind, std::span<const uint8_t>& bytes);
    void popFront();

    std::unique_ptr<Slot[]> slots_;
    size_t mask_;
    alignas(64) std::atomic<uint64_t> enqueue_{0};
    alignas(64) std::atomic<uint64_t> dequeue_{0};  // written by the consumer only
    std::unique_ptr<uint8_t[]> scratch_;  // consumer only: a long message made contiguous
    std::atomic<uint64_t> dropped_{0};
    // The consumer position + 1 at which a waiting producer gave up; 0: none.
    std::atomic<uint64_t> stalledAt_{0};
};

template <typename Fn>
size_t MidiMessageQueue::drain(Fn&& fn) {
    size_t taken = 0;
    MidiMessageKind kind{};
    std::span<const uint8_t> bytes;
    while (front(kind, bytes)) {
        fn(kind, bytes);
        popFront();
        ++taken;
    }
    return taken;
}

}  // namespace velmora
