#pragma once
// The MIDI output service: a numbered list of output devices plus the default
// route "MIDI Mapper" (port -1), each opened as a MidiOutPort.
//
// Devices: the built-in FluidSynth synthesizer first, then every writable
// ALSA sequencer port; tests and tools add a recording device.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velmora {

// Open and close notices, as the service reports them. Delivered on the UI
// thread (posted through the Qt event loop when one runs; at once otherwise).
enum class PortNotice { Opened, Closed, LongDone, Lost };

// An open port. send() and sendLong() are called on the sequencer thread and
// on the UI thread, possibly at the same time: implementations must not block,
// take a lock or allocate there.
class MidiOutPort {
public:
    virtual ~MidiOutPort() = default;
    // One short message: status, data1, data2 (data2 ignored for 2-byte messages).
    virtual void send(uint8_t status, uint8_t data1, uint8_t data2) = 0;
    // One system exclusive message, F0 ... F7 whole. The bytes need not
    // outlive the call.
    virtual void sendLong(std::span<const uint8_t> bytes) = 0;
    // The service's reset: all notes off on every channel.
    virtual void reset() = 0;
};

struct MidiOutDeviceInfo {
    std::string name;  // stable, human: "Velmora Synth (FluidSynth)", "ALSA: 128:0 TiMidity port 0"
};

class MidiOutService {
public:
    virtual ~MidiOutService() = default;
    virtual std::vector<MidiOutDeviceInfo> devices() const = 0;
    // Opens device `port` (-1 = MIDI Mapper). nullptr when it cannot be opened.
    // `notice` receives the open, close and done notices (UI thread).
    virtual std::unique_ptr<MidiOutPort> open(int port, std::function<void(PortNotice)> notice) = 0;
};

}  // namespace velmora
