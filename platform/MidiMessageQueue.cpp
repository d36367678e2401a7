#include "platform/MidiMessageQueue.h"

#include "platform/ThreadRole.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace velmora {

namespace {
size_t RoundUpToPowerOfTwo(size_t n) {
    size_t p = 2;
    while (p < n) p <<= 1;
    return p;
}
}  // namespace

MidiMessageQueue::MidiMessageQueue(size_t slotCount)
    : slots_(new Slot[RoundUpToPowerOfTwo(slotCount)]), mask_(RoundUpToPowerOfTwo(slotCount) - 1) {
    for (size_t i = 0; i <= mask_; ++i) slots_[i].seq.store(i, std::memory_order_relaxed);
    scratch_.reset(new uint8_t[maxMessageBytes()]);
}

bool MidiMessageQueue::push(MidiMessageKind kind, std::span<const uint8_t> bytes) {
    if (bytes.size() > maxMessageBytes()) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    if (tryPush(kind, bytes)) return true;
    // A consumer that has already kept a waiting producer for the whole wait
    // limit without taking anything is not waited for again until it moves.
    const uint64_t position = dequeue_.load(std::memory_order_acquire);
    if (ThreadMayWait() && stalledAt_.load(std::memory_order_relaxed) != position + 1) {
        // The consumer empties the ring every few milliseconds; a chase of
        // thousands of messages waits for it rather than losing any.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitLimitMs);
        for (int spins = 0;; ++spins) {
            if (spins < 64)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (tryPush(kind, bytes)) return true;
            if ((spins & 63) == 63 && std::chrono::steady_clock::now() >= limit) {
                if (dequeue_.load(std::memory_order_acquire) == position)
                    stalledAt_.store(position + 1, std::memory_order_relaxed);
                break;
            }
        }
    }
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return false;
}

bool MidiMessageQueue::empty() const {
    return dequeue_.load(std::memory_order_acquire) == enqueue_.load(std::memory_order_acquire);
}

bool MidiMessageQueue::tryPush(MidiMessageKind kind, std::span<const uint8_t> bytes) {
    if (bytes.size() > maxMessageBytes()) return false;
    const uint64_t count = std::max<uint64_t>(1, (bytes.size() + kSlotBytes - 1) / kSlotBytes);

    // Reserve positions pos .. pos+count-1. The consumer frees slots in
    // position order, so the last of them being free means all are.
    uint64_t pos = enqueue_.load(std::memory_order_relaxed);
    for (;;) {
        const uint64_t last = pos + count - 1;
        const uint64_t seq = slots_[last & mask_].seq.load(std::memory_order_acquire);
        const auto diff = static_cast<int64_t>(seq - last);
        if (diff == 0) {
            if (enqueue_.compare_exchange_weak(pos, pos + count, std::memory_order_relaxed)) break;
        } else if (diff < 0) {
            return false;
        } else {
            pos = enqueue_.load(std::memory_order_relaxed);
        }
    }

    Slot& first = slots_[pos & mask_];
    first.length = static_cast<uint32_t>(bytes.size());
    first.slotCount = static_cast<uint32_t>(count);
    first.kind = kind;
    for (uint64_t j = 0; j < count; ++j) {
        const size_t offset = j * kSlotBytes;
        const size_t n = std::min(kSlotBytes, bytes.size() - std::min(bytes.size(), offset));
        if (n > 0) std::memcpy(slots_[(pos + j) & mask_].data, bytes.data() + offset, n);
    }
    // The first slot is published last: once the consumer sees it, the whole
    // message is there.
    for (uint64_t j = 1; j < count; ++j) slots_[(pos + j) & mask_].seq.store(pos + j + 1, std::memory_order_release);
    first.seq.store(pos + 1, std::memory_order_release);
    return true;
}

bool MidiMessageQueue::front(MidiMessageKind& kind, std::span<const uint8_t>& bytes) {
    const uint64_t dequeue = dequeue_.load(std::memory_order_relaxed);
    const Slot& first = slots_[dequeue & mask_];
    if (first.seq.load(std::memory_order_acquire) != dequeue + 1) return false;
    kind = first.kind;
    if (first.slotCount == 1) {
        bytes = {first.data, first.length};
        return true;
    }
    size_t copied = 0;
    for (uint64_t j = 0; j < first.slotCount; ++j) {
        const size_t n = std::min<size_t>(kSlotBytes, first.length - copied);
        std::memcpy(scratch_.get() + copied, slots_[(dequeue + j) & mask_].data, n);
        copied += n;
    }
    bytes = {scratch_.get(), first.length};
    return true;
}

void MidiMessageQueue::popFront() {
    const uint64_t dequeue = dequeue_.load(std::memory_order_relaxed);
    const uint64_t count = slots_[dequeue & mask_].slotCount;
    const uint64_t ring = mask_ + 1;
    for (uint64_t j = 0; j < count; ++j) slots_[(dequeue + j) & mask_].seq.store(dequeue + j + ring, std::memory_order_release);
    dequeue_.store(dequeue + count, std::memory_order_release);
}

}  // namespace velmora
