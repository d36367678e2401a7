#include "platform/RecordingMidiOut.h"

#include "platform/ShortMessage.h"

#include <algorithm>
#include <cstring>

namespace velmora {

RecordingMidiOut::RecordingMidiOut(const Clock& clock, Capacity capacity, std::unique_ptr<MidiOutPort> passOn)
    : clock_(clock),
      passOn_(std::move(passOn)),
      entries_(new Entry[std::max<size_t>(1, capacity.messages)]),
      capacity_(std::max<size_t>(1, capacity.messages)),
      longBytes_(new uint8_t[std::max<size_t>(1, capacity.longBytes)]),
      longCapacity_(std::max<size_t>(1, capacity.longBytes)) {}

RecordingMidiOut::Entry* RecordingMidiOut::reserve() {
    const size_t index = next_.fetch_add(1, std::memory_order_relaxed);
    if (index >= capacity_) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    Entry* e = &entries_[index];
    e->timeMicros = clock_.nowMicros();
    return e;
}

void RecordingMidiOut::send(uint8_t status, uint8_t data1, uint8_t data2) {
    if (Entry* e = reserve()) {
        e->kind = MidiMessageKind::Short;
        e->shortLength = static_cast<uint8_t>(std::max(1, ShortMessageLength(status)));
        e->shortBytes[0] = status;
        e->shortBytes[1] = data1;
        e->shortBytes[2] = data2;
        e->ready.store(true, std::memory_order_release);
    }
    if (passOn_) passOn_->send(status, data1, data2);
}

void RecordingMidiOut::sendLong(std::span<const uint8_t> bytes) {
    const size_t offset = longUsed_.fetch_add(bytes.size(), std::memory_order_relaxed);
    if (offset + bytes.size() <= longCapacity_) {
        if (Entry* e = reserve()) {
            std::memcpy(longBytes_.get() + offset, bytes.data(), bytes.size());
            e->kind = MidiMessageKind::Long;
            e->longOffset = static_cast<uint32_t>(offset);
            e->longLength = static_cast<uint32_t>(bytes.size());
            e->ready.store(true, std::memory_order_release);
        }
    } else {
        dropped_.fetch_add(1, std::memory_order_relaxed);
    }
    if (passOn_) passOn_->sendLong(bytes);
}

void RecordingMidiOut::reset() {
    if (Entry* e = reserve()) {
        e->kind = MidiMessageKind::Reset;
        e->ready.store(true, std::memory_order_release);
    }
    if (passOn_) passOn_->reset();
}

size_t RecordingMidiOut::size() const {
    const size_t reserved = std::min(next_.load(std::memory_order_relaxed), capacity_);
    // Entries never become unready again (except in clear), so the scan
    // continues from the prefix found last time.
    size_t n = prefix_.load(std::memory_order_acquire);
    while (n < reserved && entries_[n].ready.load(std::memory_order_acquire)) ++n;
    prefix_.store(n, std::memory_order_release);
    return n;
}

RecordedMessage RecordingMidiOut::at(size_t index) const {
    const Entry& e = entries_[index];
    RecordedMessage m;
    m.kind = e.kind;
    m.timeMicros = e.timeMicros;
    if (e.kind == MidiMessageKind::Short) {
        m.bytes.assign(e.shortBytes, e.shortBytes + e.shortLength);
    } else if (e.kind == MidiMessageKind::Long) {
        m.bytes.assign(longBytes_.get() + e.longOffset, longBytes_.get() + e.longOffset + e.longLength);
    }
    return m;
}

std::vector<RecordedMessage> RecordingMidiOut::messages() const {
    const size_t n = size();
    std::vector<RecordedMessage> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.push_back(at(i));
    return out;
}

void RecordingMidiOut::clear() {
    const size_t used = std::min(next_.load(), capacity_);
    for (size_t i = 0; i < used; ++i) entries_[i].ready.store(false, std::memory_order_relaxed);
    next_.store(0);
    prefix_.store(0);
    longUsed_.store(0);
    dropped_.store(0);
}

namespace {

class RecordingPort final : public MidiOutPort {
public:
    RecordingPort(std::shared_ptr<RecordingMidiOut> recorder, PortNoticeRelay& notices)
        : recorder_(std::move(recorder)), notices_(notices) {}

    void send(uint8_t status, uint8_t data1, uint8_t data2) override { recorder_->send(status, data1, data2); }
    void sendLong(std::span<const uint8_t> bytes) override {
        recorder_->sendLong(bytes);
        notices_.raise(PortNotice::LongDone);
    }
    void reset() override { recorder_->reset(); }

private:
    std::shared_ptr<RecordingMidiOut> recorder_;
    PortNoticeRelay& notices_;
};

}  // namespace

std::unique_ptr<MidiOutPort> RecordingDevice::open(PortNoticeRelay& notices) {
    return std::make_unique<RecordingPort>(recorder_, notices);
}

}  // namespace velmora
