// Figures for the platform layer, printed as plain text:
//   - lateness of the periodic timer thread against its ideal grid, at 1 ms
//     and 5 ms, idle and with every other core busy;
//   - SoundFont load time, and how long the first open waits when it comes
//     right after the service is made;
//   - the cost of one send into the synthesizer's queue;
//   - offline rendering speed.
// Usage: bench_timer [seconds per timer run, default 3]

#include "platform/MidiMessageQueue.h"
#include "platform/OfflineSynth.h"
#include "platform/SteadyClock.h"
#include "platform/SynthCore.h"
#include "platform/SystemMidiOut.h"
#include "platform/ThreadTimer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

using namespace velmora;

namespace {

struct Spread {
    double median, p99, max;
};

Spread SpreadOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1)))]; };
    return {at(0.5), at(0.99), v.back()};
}

// Lateness in ms of each tick against the deadline it was due at.
void TimerRun(uint32_t periodMs, double seconds, bool loaded, bool realtime) {
    std::atomic<bool> stopLoad{false};
    std::vector<std::thread> load;
    if (loaded) {
        const unsigned others = std::max(1u, std::thread::hardware_concurrency()) - 1;
        for (unsigned i = 0; i < others; ++i) {
            load.emplace_back([&] {
                volatile uint64_t x = 0;
                while (!stopLoad.load(std::memory_order_relaxed)) x = x + 1;
            });
        }
    }
    const size_t ticks = static_cast<size_t>(seconds * 1000 / periodMs);
    std::vector<double> late;
    late.reserve(ticks);
    SteadyClock clock;
    ThreadTimer timer(ThreadTimer::Options{realtime, 20});
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    uint64_t previous = 0;
    size_t skipped = 0;
    timer.start(periodMs, [&] {
        const uint64_t due = timer.deadlineMicros();
        late.push_back((double(clock.nowMicros()) - double(due)) / 1000.0);
        if (previous != 0 && due - previous > periodMs * 1000u) skipped += (due - previous) / (periodMs * 1000u) - 1;
        previous = due;
        if (late.size() == ticks) {
            timer.stop();
            std::lock_guard lock(m);
            done = true;
            cv.notify_all();
        }
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return done; });
    }
    const bool rt = timer.realtimeGranted();
    timer.stop();
    stopLoad = true;
    for (auto& t : load) t.join();
    const Spread s = SpreadOf(late);
    std::printf("timer %u ms %-6s %-11s ticks %6zu  median %.3f  p99 %.3f  max %.3f ms  deadlines skipped %zu\n",
                periodMs, loaded ? "busy" : "idle", rt ? "SCHED_FIFO" : "normal", late.size(), s.median, s.p99, s.max,
                skipped);
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void SoundFontFigures() {
    if (FindSoundFont({}).empty()) {
        std::printf("soundfont: none installed, skipped\n");
        return;
    }
    std::string error;
    auto core = SynthCore::Create(SynthConfig{}, error);
    std::printf("soundfont %s: load %.3f s (page cache warm after the first run)\n", core->soundFontPath().c_str(),
                core->loadSeconds());
    core.reset();

    // The service made, then opened at once: the open waits for the rest of the load.
    const auto t0 = std::chrono::steady_clock::now();
    SystemMidiOut service;
    auto port = service.open(-1, [](PortNotice) {});
    std::printf("service made and MIDI Mapper opened at once: %.3f s in all, of which the open waited %.3f s (driver %s)\n",
                Seconds(std::chrono::steady_clock::now() - t0), service.synth().firstOpenWaitSeconds(),
                service.synth().audioDriver().c_str());
    port.reset();

    // Opened after 400 ms of other start-up work: nothing left to wait for.
    SystemMidiOut later;
    const auto busyUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < busyUntil) {
    }
    auto port2 = later.open(-1, [](PortNotice) {});
    std::printf("opened 400 ms after the service was made: the open waited %.3f s\n", later.synth().firstOpenWaitSeconds());
}

void QueueFigures() {
    MidiMessageQueue queue;
    constexpr int kRounds = 2000;
    const uint8_t msg[3] = {0x90, 60, 100};
    double total = 0;
    size_t pushed = 0;
    for (int r = 0; r < kRounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 1000; ++i) pushed += queue.push(MidiMessageKind::Short, msg);
        total += Seconds(std::chrono::steady_clock::now() - t0);
        queue.drain([](MidiMessageKind, std::span<const uint8_t>) {});
    }
    std::printf("queue: %.1f ns per short message sent (%zu sends)\n", total / double(pushed) * 1e9, pushed);
}

void RenderFigures() {
    if (FindSoundFont({}).empty()) return;
    std::string error;
    auto synth = OfflineSynth::Create(SynthConfig{}, error);
    const double songSeconds = 20;
    const uint32_t stepMs = 5;
    std::vector<int16_t> pcm;
    const auto t0 = std::chrono::steady_clock::now();
    uint64_t now = 0;
    for (uint32_t ms = 0; ms < songSeconds * 1000; ms += stepMs) {
        // 16 channels, a chord change every 100 ms: a dense song.
        if (ms % 100 == 0) {
            for (uint8_t c = 0; c < 16; ++c) {
                synth->send(0x80 | c, 48 + c + (ms / 100 + 15) % 12, 0);
                synth->send(0x90 | c, 48 + c + ms / 100 % 12, 90);
            }
        }
        const size_t frames = FramesBetween(now, now + stepMs * 1000, synth->sampleRate());
        now += stepMs * 1000;
        pcm.resize(frames * 2);
        synth->renderInterleaved16(frames, pcm.data());
    }
    const double took = Seconds(std::chrono::steady_clock::now() - t0);
    std::printf("offline render: %.0f s of 16-channel audio in %.2f s (%.0fx real time)\n", songSeconds, took,
                songSeconds / took);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    // Real-time priority first (granted to root or with an rtprio limit),
    // then as an ordinary desktop user without it gets.
    for (bool realtime : {true, false}) {
        for (uint32_t period : {1u, 5u}) {
            TimerRun(period, seconds, false, realtime);
            TimerRun(period, seconds, true, realtime);
        }
    }
    SoundFontFigures();
    QueueFigures();
    RenderFigures();
    return 0;
}
