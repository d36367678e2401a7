#pragma once
// A port onto a recorder that the test keeps, with the notices a device's
// port gives: LongDone as soon as a long message is kept, Closed when the
// port goes. The service that opened it owns the recorder, so the messages
// stay readable after the engine has closed the port.

#include "platform/MidiOut.h"
#include "platform/RecordingMidiOut.h"

#include <functional>
#include <span>
#include <utility>

namespace velmora::test {

class RecorderPort final : public MidiOutPort {
public:
    RecorderPort(RecordingMidiOut& recorder, std::function<void(PortNotice)> notice)
        : recorder_(recorder), notice_(std::move(notice)) {}
    ~RecorderPort() override {
        if (notice_) notice_(PortNotice::Closed);
    }
    void send(uint8_t status, uint8_t data1, uint8_t data2) override { recorder_.send(status, data1, data2); }
    void sendLong(std::span<const uint8_t> bytes) override {
        recorder_.sendLong(bytes);
        if (notice_) notice_(PortNotice::LongDone);
    }
    void reset() override { recorder_.reset(); }

private:
    RecordingMidiOut& recorder_;
    std::function<void(PortNotice)> notice_;
};

}  // namespace velmora::test
