#pragma once
// The program's MIDI output service: the built-in synthesizer as device 0,
// then every writable ALSA sequencer port, then any device a test or tool
// adds. Port -1, "MIDI Mapper", is the default route to the built-in
// synthesizer.
//
// Threads: UI thread only. The ports it opens say on their own interface
// which threads may call them.

#include "platform/MidiOut.h"
#include "platform/MidiOutDevice.h"
#include "platform/SynthDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora {

inline constexpr const char* kMidiMapperName = "MIDI Mapper";

struct MidiOutConfig {
    SynthConfig synth;
    bool alsa = true;  // list the ALSA sequencer's ports
};

class SystemMidiOut final : public MidiOutService {
public:
    // Starts loading the synthesizer's SoundFont in the background.
    explicit SystemMidiOut(MidiOutConfig config = {});
    ~SystemMidiOut() override;

    // Looks at the ALSA ports afresh; the numbers open() takes are those of
    // the last list returned.
    std::vector<MidiOutDeviceInfo> devices() const override;
    // `notice` receives Opened once the port is open and Closed after the
    // port has been destroyed (the close), plus LongDone and Lost, all on the
    // UI thread (at once when no QCoreApplication exists).
    std::unique_ptr<MidiOutPort> open(int port, std::function<void(PortNotice)> notice) override;

    // Appended after the ALSA ports (tests, tools).
    void addDevice(std::shared_ptr<MidiOutDevice> device);
    SynthDevice& synth() { return *synth_; }
    // Why the last open() returned nullptr.
    std::string lastError() const override { return lastError_; }

private:
    std::vector<std::shared_ptr<MidiOutDevice>> currentDevices() const;

    MidiOutConfig config_;
    std::shared_ptr<SynthDevice> synth_;
    std::vector<std::shared_ptr<MidiOutDevice>> added_;
    mutable std::vector<std::shared_ptr<MidiOutDevice>> listed_;  // as last returned by devices()
    mutable bool haveList_ = false;
    std::string lastError_;
};

}  // namespace velmora
