// The built-in synthesizer at rest and waking up: the process's CPU share
// with the port open and nothing sounding, and after a long silence the time
// from a note being queued to the audio thread rendering it (the driver's own
// buffer comes on top). Uses the desktop's audio driver when one starts, else
// renders into nothing.
// Usage: bench_synth_idle [seconds of silence, default 10]

#include "platform/SystemMidiOut.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

using namespace velmora;

namespace {
double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    MidiOutConfig config;
    config.alsa = false;
    config.synth.silentFallback = true;
    SystemMidiOut service(config);
    auto port = service.open(-1, [](PortNotice) {});
    if (!port) {
        std::printf("the synthesizer did not open: %s\n", service.lastError().c_str());
        return 1;
    }
    SynthDevice& synth = service.synth();
    // A note that ends, then its tail: after that nothing sounds.
    port->send(0x90, 60, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    port->send(0x80, 60, 0);
    std::this_thread::sleep_for(std::chrono::seconds(5));

    const uint64_t rendered0 = synth.renderedBlocks(), idle0 = synth.idleBlocks();
    const double cpu0 = ProcessCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = ProcessCpuSeconds() - cpu0;
    std::printf("driver %s, %d s with nothing sounding: %.2f %% of a core; blocks rendered %llu, handed over as "
                "silence %llu\n",
                synth.audioDriver().c_str(), seconds, 100.0 * cpu / wall,
                static_cast<unsigned long long>(synth.renderedBlocks() - rendered0),
                static_cast<unsigned long long>(synth.idleBlocks() - idle0));

    // Waking up: a note after the silence.
    const uint64_t before = synth.renderedBlocks();
    const auto sent = std::chrono::steady_clock::now();
    port->send(0x90, 64, 100);
    while (synth.renderedBlocks() == before) std::this_thread::yield();
    const double wake = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
    std::printf("a note after %d s of silence: rendered %.2f ms after it was queued\n", seconds + 5, wake);
    port->send(0x80, 64, 0);
    return 0;
}
