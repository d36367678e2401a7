#include "platform/SynthDevice.h"

#include "platform/MidiMessageQueue.h"
#include "platform/ShortMessage.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

namespace velmora {

namespace {

// Blocks rendered into nothing when no audio driver starts: 128 frames,
// about 3 ms at 44.1 kHz, so the queue empties as often as with a driver.
constexpr int kSilentBlock = 128;

// ALSA prints its own errors on stderr when FluidSynth's ALSA driver finds
// no sound card; that failure is expected while the drivers are tried.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

class SynthPort final : public MidiOutPort {
public:
    SynthPort(SynthCore& core, PortNoticeRelay& notices, std::atomic<bool>& inUse, const std::atomic<double>& gain)
        : core_(core), notices_(notices), inUse_(inUse), gain_(gain) {}

    ~SynthPort() override {
        if (driver_) {
            delete_fluid_audio_driver(driver_);  // joins the audio thread
        } else if (silent_.joinable()) {
            stopSilent_.store(true, std::memory_order_release);
            silent_.join();
        }
        // The synthesizer is ours again: finish what was queued, then leave
        // it clean so that no voice of this port sounds when the next opens.
        applyQueued();
        core_.systemReset();
        inUse_.store(false);
    }

    // Returns the driver that started, or "none".
    std::string start(const std::vector<std::string>& drivers) {
        snd_lib_error_set_handler(&QuietAlsaErrors);
        for (const std::string& name : drivers) {
            if (fluid_settings_setstr(core_.settings(), "audio.driver", name.c_str()) != FLUID_OK) continue;
            driver_ = new_fluid_audio_driver2(core_.settings(), &SynthPort::Render, this);
            if (driver_) return name;
        }
        silent_ = std::thread([this] { RenderSilently(); });
        return "none";
    }

    void send(uint8_t status, uint8_t data1, uint8_t data2) override {
        const uint8_t bytes[3] = {status, data1, data2};
        const int n = ShortMessageLength(status);
        if (n > 0) queue_.push(MidiMessageKind::Short, {bytes, static_cast<size_t>(n)});
    }
    void sendLong(std::span<const uint8_t> bytes) override { queue_.push(MidiMessageKind::Long, bytes); }
    void reset() override { queue_.push(MidiMessageKind::Reset, {}); }

private:
    // Audio thread.
    void applyQueued() {
        // A new gain is taken between two blocks, by the only thread that
        // touches the synthesizer while the port is open.
        if (const double g = gain_.load(std::memory_order_relaxed); g != appliedGain_) {
            fluid_synth_set_gain(core_.synth(), static_cast<float>(g));
            appliedGain_ = g;
        }
        queue_.drain([this](MidiMessageKind kind, std::span<const uint8_t> bytes) {
            core_.apply(kind, bytes);
            if (kind == MidiMessageKind::Long) notices_.raise(PortNotice::LongDone);
        });
    }

    // FluidSynth's audio thread, once per block; the buffers come zeroed.
    static int Render(void* data, int len, int nfx, float* fx[], int nout, float* out[]) {
        auto* self = static_cast<SynthPort*>(data);
        self->applyQueued();
        // A driver without effect buffers gets reverb and chorus mixed into
        // the output.
        if (nfx == 0 || fx == nullptr) return fluid_synth_process(self->core_.synth(), len, nout, out, nout, out);
        return fluid_synth_process(self->core_.synth(), len, nfx, fx, nout, out);
    }

    void RenderSilently() {
        std::vector<float> left(kSilentBlock), right(kSilentBlock);
        const auto blockNanos = static_cast<int64_t>(kSilentBlock * 1e9 / core_.sampleRate());
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        while (!stopSilent_.load(std::memory_order_acquire)) {
            applyQueued();
            fluid_synth_write_float(core_.synth(), kSilentBlock, left.data(), 0, 1, right.data(), 0, 1);
            const int64_t ns = next.tv_nsec + blockNanos;
            next.tv_sec += ns / 1'000'000'000;
            next.tv_nsec = ns % 1'000'000'000;
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
    }

    SynthCore& core_;
    PortNoticeRelay& notices_;
    std::atomic<bool>& inUse_;
    const std::atomic<double>& gain_;
    double appliedGain_ = -1;  // none yet: the first block applies the device's
    MidiMessageQueue queue_;
    fluid_audio_driver_t* driver_ = nullptr;
    std::thread silent_;
    std::atomic<bool> stopSilent_{false};
};

}  // namespace

SynthDevice::SynthDevice(SynthConfig config) : config_(std::move(config)), gain_(config_.gain) {
    startLoading(config_.preload ? std::launch::async : std::launch::deferred);
}

void SynthDevice::startLoading(std::launch policy) {
    // The loader works on its own copy: the UI thread may change the settings meanwhile.
    loading_ = std::async(policy, [this, config = config_] {
        std::string error;
        auto core = SynthCore::Create(config, error);
        if (!core) loadError_ = error;  // read after get(), which orders it
        return core;
    });
}

SynthDevice::~SynthDevice() {
    // A load that never started (no preload, never opened) stays undone;
    // one running in the background is waited for, since it uses this object.
    if (loading_.valid() && config_.preload) loading_.wait();
}

SynthCore* SynthDevice::core() {
    if (loading_.valid()) {
        const auto started = std::chrono::steady_clock::now();
        core_ = loading_.get();
        firstOpenWait_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    return core_.get();
}

void SynthDevice::setGain(double gain) {
    config_.gain = gain;
    gain_.store(gain, std::memory_order_relaxed);
}

bool SynthDevice::setSoundFont(const std::string& soundFont) {
    if (soundFont == config_.soundFont) return false;
    config_.soundFont = soundFont;
    reloadPending_ = true;
    return true;
}

std::unique_ptr<MidiOutPort> SynthDevice::open(PortNoticeRelay& notices) {
    error_.clear();
    if (reloadPending_ && !inUse_.load()) {
        // The old synthesizer goes once no port uses it; the new SoundFont
        // loads here, on the opening thread.
        core();
        core_.reset();
        loadError_.clear();
        reloadPending_ = false;
        startLoading(std::launch::deferred);  // run by core() below
    }
    SynthCore* synth = core();
    if (!synth) {
        error_ = loadError_;
        return nullptr;
    }
    if (inUse_.exchange(true)) {
        error_ = "the synthesizer is already open";
        return nullptr;
    }
    auto port = std::make_unique<SynthPort>(*synth, notices, inUse_, gain_);
    audioDriver_ = port->start(config_.audioDrivers);
    return port;
}

}  // namespace velmora
