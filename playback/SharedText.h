#pragma once
// A short text written by one thread and read by another without a lock: a
// sequence lock over atomic bytes. The writer (the sequencer thread, or the UI
// thread while the sequencer is stopped) never waits; the reader retries when
// a write overlapped its copy. Texts longer than the capacity are cut.
//
// No fences: every byte is stored with release and loaded with acquire, so a
// reader that sees any byte of a write in progress also sees the odd count
// that began it when it reads the count again (and ThreadSanitizer can
// follow the ordering).

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

template <size_t Capacity>
class SharedText {
public:
    // Writer side: must not allocate, so it takes a view.
    void set(std::string_view text) {
        const size_t n = text.size() < Capacity ? text.size() : Capacity;
        const uint32_t s = seq_.load(std::memory_order_relaxed);
        seq_.store(s + 1, std::memory_order_relaxed);
        for (size_t i = 0; i < n; ++i) bytes_[i].store(static_cast<uint8_t>(text[i]), std::memory_order_release);
        size_.store(static_cast<uint32_t>(n), std::memory_order_release);
        seq_.store(s + 2, std::memory_order_release);
    }

    // Reader side (UI thread).
    std::string get() const {
        std::string out;
        for (;;) {
            const uint32_t before = seq_.load(std::memory_order_acquire);
            if (before & 1u) continue;
            const uint32_t n = size_.load(std::memory_order_acquire);
            if (n > Capacity) continue;
            out.resize(n);
            for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<char>(bytes_[i].load(std::memory_order_acquire));
            if (seq_.load(std::memory_order_acquire) == before) return out;
        }
    }

    // Changes with every write; the display compares it with the one it drew.
    uint32_t version() const { return seq_.load(std::memory_order_acquire); }

private:
    std::atomic<uint32_t> seq_{0};
    std::atomic<uint32_t> size_{0};
    std::array<std::atomic<uint8_t>, Capacity> bytes_{};
};

}  // namespace velmora
