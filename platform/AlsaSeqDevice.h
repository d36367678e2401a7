#pragma once
// Writable ALSA sequencer ports as output devices (hardware MIDI ports,
// software synthesizers that listen on the sequencer). Messages go straight
// to the port (direct delivery, no queue) from a client of our own.
//
// A machine without /dev/snd/seq has no such devices; the list is simply
// empty and nothing is printed.
//
// Threads: ListAlsaOutputPorts() and open() on the UI thread. The open port's
// send(), sendLong() and reset() are called on the sequencer and UI threads:
// they queue the message (no lock, no allocation) for the port's writer
// thread, which owns the ALSA handle, writes in queue order and watches the
// system announcements. When the destination port or its client goes away
// the writer raises PortNotice::Lost once and drops what follows.

#include "platform/MidiOutDevice.h"

#include <string>
#include <vector>

namespace velmora {

struct AlsaPortAddress {
    int client = 0;
    int port = 0;
    std::string clientName;
    std::string portName;
};

// Every port that can be written and subscribed to, except the system
// client's and our own. Empty without an ALSA sequencer.
std::vector<AlsaPortAddress> ListAlsaOutputPorts();

// The device name shown in the port menu: "ALSA: 128:0 TiMidity port 0".
std::string AlsaDeviceName(const AlsaPortAddress& address);

class AlsaSeqDevice final : public MidiOutDevice {
public:
    explicit AlsaSeqDevice(AlsaPortAddress address) : address_(std::move(address)) {}

    std::string name() const override { return AlsaDeviceName(address_); }
    std::unique_ptr<MidiOutPort> open(PortNoticeRelay& notices) override;
    const AlsaPortAddress& address() const { return address_; }

private:
    AlsaPortAddress address_;
};

}  // namespace velmora
