#pragma once
// The built-in synthesizer without an audio driver, for rendering a song
// into a file faster than real time. The caller sends messages (the same
// sequencer tick on a manual clock), then asks for the audio that belongs to
// the time step just played; messages sent before a render() take effect at
// the start of that block.
//
// Threads: send(), sendLong() and reset() from any thread (queued, no lock,
// no allocation); render() on one thread, the one that drives the clock.

#include "platform/MidiMessageQueue.h"
#include "platform/MidiOut.h"
#include "platform/ShortMessage.h"
#include "platform/SynthCore.h"

#include <memory>
#include <string>

namespace velmora {

class OfflineSynth final : public MidiOutPort {
public:
    // nullptr, with `error` set, when the synthesizer cannot be made.
    static std::unique_ptr<OfflineSynth> Create(const SynthConfig& config, std::string& error);

    void send(uint8_t status, uint8_t data1, uint8_t data2) override;
    void sendLong(std::span<const uint8_t> bytes) override;
    void reset() override;

    // Applies what was sent, then renders `frames` frames.
    void render(size_t frames, float* left, float* right);
    // The same as 16-bit stereo, interleaved (left, right, left, ...).
    void renderInterleaved16(size_t frames, int16_t* out);

    double sampleRate() const { return core_->sampleRate(); }
    BankMode bankMode() const { return core_->bankMode(); }
    uint64_t dropped() const { return queue_.dropped(); }

private:
    explicit OfflineSynth(std::unique_ptr<SynthCore> core) : core_(std::move(core)) {}
    void applyQueued();

    std::unique_ptr<SynthCore> core_;
    MidiMessageQueue queue_;
};

// Frames of audio between two song times in microseconds, so that steps of
// any length add up to exactly the right number of frames.
size_t FramesBetween(uint64_t fromMicros, uint64_t toMicros, double sampleRate);

}  // namespace velmora
