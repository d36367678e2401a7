#pragma once
// One entry of the output service's device list: the built-in synthesizer,
// an ALSA sequencer port, or a device a test or tool adds. The service wraps
// the ports it opens so that their open and close notices reach the UI thread.

#include "platform/MidiOut.h"
#include "platform/PortNoticeRelay.h"

#include <memory>
#include <string>

namespace velmora {

class MidiOutDevice {
public:
    virtual ~MidiOutDevice() = default;
    // Stable and human: the settings store the port by this name.
    virtual std::string name() const = 0;
    // UI thread. nullptr when the device cannot be opened now. `notices`
    // outlives the port; the port may raise LongDone and Lost on it from any
    // thread until it is destroyed.
    virtual std::unique_ptr<MidiOutPort> open(PortNoticeRelay& notices) = 0;
};

}  // namespace velmora
