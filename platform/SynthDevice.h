#pragma once
// The built-in synthesizer as an output device: FluidSynth with the General
// MIDI SoundFont, playing through the first of FluidSynth's audio drivers
// that starts (the desktop's sound server, then ALSA). When none starts, the
// open fails and error() names the drivers tried, so the user hears of it;
// SynthConfig::silentFallback (tests, tools) opens instead a port that
// renders into nothing at the pace of real time.
//
// Loading the SoundFont takes a while, so it starts on a worker thread when
// the device is made (unless SynthConfig::preload is off); the first open
// waits only for what is left.
//
// The audio driver is started by the first open and kept until the device
// goes: closing a port hands the synthesizer a reset through the queue and
// leaves the driver running, so a change of port (MIDI Mapper to the same
// synthesizer, say) is not held up by a sound server's slow teardown. While
// nothing sounds (no voice, nothing queued, the reverb's tail died away) the
// audio thread hands over one block of silence and then sleeps inside its
// callback, so the audio device is no longer driven (the sound server or the
// card plays silence of its own); the next message, reset or gain wakes it
// at once.
//
// Threads: construction, open(), setGain(), setSoundFont() and the port's destruction on
// the UI thread. The open port's send(), sendLong() and reset() are called on
// the sequencer and UI threads; they only queue the message (no lock, no
// allocation). The audio thread takes the queue before each block it renders
// and is the only thread that touches the synthesizer while the driver runs.
// The queue holds 16384 slots (a short message takes one, a long one one per
// 48 bytes); a sender on the UI thread that finds it full waits for the
// audio thread to make room, one on the sequencer thread drops (counted).

#include "platform/MidiMessageQueue.h"
#include "platform/MidiOutDevice.h"
#include "platform/SynthCore.h"

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace velmora {

class SynthDevice final : public MidiOutDevice {
public:
    static constexpr const char* kName = "Velmora Synth (FluidSynth)";

    explicit SynthDevice(SynthConfig config = {});
    ~SynthDevice() override;

    std::string name() const override { return kName; }
    // One port at a time: a second open while one is open fails, as with a
    // hardware port. Fails as well when the SoundFont cannot be loaded or no
    // audio driver starts (without silentFallback).
    std::unique_ptr<MidiOutPort> open(PortNoticeRelay& notices) override;

    // The output gain (FluidSynth's synth.gain, 0 to 10): the audio thread
    // takes it before its next block, whether a port is open or not.
    void setGain(double gain);
    // The SoundFont file ("" the system's): loaded by the next open (the
    // audio driver is restarted then), so the caller closes and reopens an
    // open port. False when it is the one set.
    bool setSoundFont(const std::string& soundFont);
    const SynthConfig& config() const { return config_; }

    // After an open: why it failed, or "" when it did not.
    const std::string& error() const { return error_; }
    // The audio driver of the last open port; "none" when it renders into nothing.
    const std::string& audioDriver() const { return audioDriver_; }
    // Figures: the SoundFont load itself, and how long the first open waited for it.
    double loadSeconds() const { return core_ ? core_->loadSeconds() : 0.0; }
    double firstOpenWaitSeconds() const { return firstOpenWait_; }
    // Waits for the loader; the core stays owned by the device. Touch it only
    // while no port is open.
    SynthCore* core();
    // Audio blocks rendered and blocks handed over as silence without
    // rendering (any thread; figures and tests).
    uint64_t renderedBlocks() const { return rendered_.load(std::memory_order_relaxed); }
    uint64_t idleBlocks() const { return idle_.load(std::memory_order_relaxed); }
    // Whether the audio thread sleeps, nothing sounding, without driving the
    // audio device (UI thread).
    bool audioAsleep() const;
    // The gain the audio thread has applied last (any thread); -1 before any.
    float appliedGain() const { return appliedGain_.load(std::memory_order_acquire); }
    // How often an audio output was started (UI thread).
    int outputStarts() const { return outputStarts_; }

    struct Output;  // the running audio driver and its queue

private:
    void startLoading(std::launch policy);
    void stopOutput();

    SynthConfig config_;
    bool reloadPending_ = false;
    std::future<std::unique_ptr<SynthCore>> loading_;
    std::string loadError_;
    std::unique_ptr<SynthCore> core_;
    std::unique_ptr<Output> output_;
    std::atomic<bool> inUse_{false};
    std::string error_;
    std::string audioDriver_;
    double firstOpenWait_ = -1;
    int outputStarts_ = 0;
    std::atomic<uint64_t> rendered_{0};
    std::atomic<uint64_t> idle_{0};
    std::atomic<float> appliedGain_{-1.0f};
};

}  // namespace velmora
