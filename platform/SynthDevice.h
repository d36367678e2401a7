#pragma once
// The built-in synthesizer as an output device: FluidSynth with the General
// MIDI SoundFont, playing through the first of FluidSynth's audio drivers
// that starts (the desktop's sound server, then ALSA). When none starts, the
// port still opens and renders into nothing at the pace of real time, so
// the song plays on (silently) and the synthesizer's state stays right.
//
// Loading the SoundFont takes a while, so it starts on a worker thread when
// the device is made (unless SynthConfig::preload is off); the first open
// waits only for what is left.
//
// Threads: construction, open() and the port's destruction on the UI thread.
// The open port's send(), sendLong() and reset() are called on the sequencer
// and UI threads; they only queue the message (no lock, no allocation). The
// audio thread takes the queue before each block it renders and is the only
// thread that touches the synthesizer while the port is open. The queue holds
// 4096 slots (a short message takes one, a long one one per 48 bytes); the
// audio thread empties it every few milliseconds, and what finds it full is
// dropped, never waited for.

#include "platform/MidiOutDevice.h"
#include "platform/SynthCore.h"

#include <atomic>
#include <future>
#include <string>

namespace velmora {

class SynthDevice final : public MidiOutDevice {
public:
    static constexpr const char* kName = "Velmora Synth (FluidSynth)";

    explicit SynthDevice(SynthConfig config = {});
    ~SynthDevice() override;

    std::string name() const override { return kName; }
    // One port at a time: a second open while one is open fails, as with a
    // hardware port. Fails as well when the SoundFont cannot be loaded.
    std::unique_ptr<MidiOutPort> open(PortNoticeRelay& notices) override;

    // The output gain (FluidSynth's synth.gain, 0 to 10): an open port takes
    // it before its next block, a later open at once.
    void setGain(double gain);
    // The SoundFont file ("" the system's): loaded by the next open, so the
    // caller closes and reopens an open port. False when it is the one set.
    bool setSoundFont(const std::string& soundFont);
    const SynthConfig& config() const { return config_; }

    // After an open: why it failed, or "" when it did not.
    const std::string& error() const { return error_; }
    // The audio driver of the last open port; "none" when it renders into nothing.
    const std::string& audioDriver() const { return audioDriver_; }
    // Figures: the SoundFont load itself, and how long the first open waited for it.
    double loadSeconds() const { return core_ ? core_->loadSeconds() : 0.0; }
    double firstOpenWaitSeconds() const { return firstOpenWait_; }
    // Waits for the loader; the core stays owned by the device.
    SynthCore* core();

private:
    void startLoading(std::launch policy);

    SynthConfig config_;
    std::atomic<double> gain_;
    bool reloadPending_ = false;
    std::future<std::unique_ptr<SynthCore>> loading_;
    std::string loadError_;
    std::unique_ptr<SynthCore> core_;
    std::atomic<bool> inUse_{false};
    std::string error_;
    std::string audioDriver_;
    double firstOpenWait_ = -1;
};

}  // namespace velmora
