#pragma once
// An output port that keeps every message with the time it was sent, for
// tests and for the terminal player's record file. It can pass everything on
// to another port as well.
//
// Threads: send(), sendLong() and reset() from any threads at once; they take
// no lock and do not allocate: the entries and the bytes of long messages
// live in storage reserved at construction. When that is used up, further
// messages are counted in dropped() and not kept (they are still passed on).
// Readers (size, messages) may run while messages are being sent and see
// every entry whose send has finished, in send order.

#include "platform/Clock.h"
#include "platform/MidiMessageQueue.h"
#include "platform/MidiOut.h"
#include "platform/MidiOutDevice.h"

#include <atomic>
#include <memory>
#include <vector>

namespace velmora {

struct RecordedMessage {
    MidiMessageKind kind = MidiMessageKind::Short;  // Reset: the port's reset, no bytes
    uint64_t timeMicros = 0;                        // the clock's nowMicros() at the send
    std::vector<uint8_t> bytes;

    uint32_t timeMs() const { return static_cast<uint32_t>(timeMicros / 1000); }
    bool operator==(const RecordedMessage&) const = default;
};

class RecordingMidiOut final : public MidiOutPort {
public:
    struct Capacity {
        size_t messages = 1 << 16;
        size_t longBytes = 1 << 20;
    };

    explicit RecordingMidiOut(const Clock& clock) : RecordingMidiOut(clock, Capacity{}) {}
    RecordingMidiOut(const Clock& clock, Capacity capacity, std::unique_ptr<MidiOutPort> passOn = nullptr);

    void send(uint8_t status, uint8_t data1, uint8_t data2) override;
    void sendLong(std::span<const uint8_t> bytes) override;
    void reset() override;

    // Entries whose send has finished (a prefix of the send order).
    size_t size() const;
    std::vector<RecordedMessage> messages() const;
    RecordedMessage at(size_t index) const;  // index < size()
    uint64_t dropped() const override { return dropped_.load(std::memory_order_relaxed); }
    // Forgets everything; not while messages are being sent.
    void clear();

private:
    struct Entry {
        std::atomic<bool> ready{false};
        MidiMessageKind kind = MidiMessageKind::Short;
        uint8_t shortLength = 0;
        uint8_t shortBytes[3] = {};
        uint32_t longOffset = 0;
        uint32_t longLength = 0;
        uint64_t timeMicros = 0;
    };

    Entry* reserve();

    const Clock& clock_;
    std::unique_ptr<MidiOutPort> passOn_;
    std::unique_ptr<Entry[]> entries_;
    size_t capacity_;
    std::unique_ptr<uint8_t[]> longBytes_;
    size_t longCapacity_;
    std::atomic<size_t> next_{0};
    std::atomic<size_t> longUsed_{0};
    std::atomic<uint64_t> dropped_{0};
    mutable std::atomic<size_t> prefix_{0};  // a known complete prefix, for size()
};

// A recorder as an entry of the output service's list, so that the engine
// opens it like any device. Every port it opens writes into the same
// recorder; a long message is done as soon as it is kept.
class RecordingDevice final : public MidiOutDevice {
public:
    RecordingDevice(std::string name, std::shared_ptr<RecordingMidiOut> recorder)
        : name_(std::move(name)), recorder_(std::move(recorder)) {}

    std::string name() const override { return name_; }
    std::unique_ptr<MidiOutPort> open(PortNoticeRelay& notices) override;
    RecordingMidiOut& recorder() { return *recorder_; }

private:
    std::string name_;
    std::shared_ptr<RecordingMidiOut> recorder_;
};

// The port of `--port none`: takes everything, sends nothing.
class NullMidiOut final : public MidiOutPort {
public:
    void send(uint8_t, uint8_t, uint8_t) override {}
    void sendLong(std::span<const uint8_t>) override {}
    void reset() override {}
};

}  // namespace velmora
