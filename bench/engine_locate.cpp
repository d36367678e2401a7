// The time of LocateTo to the middle of a 1-million-event song: the chase is
// one pass over the events before the target, through the dispatcher.
// Usage: bench_engine_locate [events, default 1000000]

#include "engine_song.h"
#include "platform/ManualClock.h"
#include "playback/Player.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace velmora;

namespace {

class NullService final : public MidiOutService {
public:
    std::vector<MidiOutDeviceInfo> devices() const override { return {{"null"}}; }
    std::unique_ptr<MidiOutPort> open(int, std::function<void(PortNotice)> notice) override {
        struct Null final : MidiOutPort {
            void send(uint8_t, uint8_t, uint8_t) override { ++sent; }
            void sendLong(std::span<const uint8_t>) override {}
            void reset() override {}
            uint64_t sent = 0;
        };
        notice(PortNotice::Opened);
        return std::make_unique<Null>();
    }
};
struct NoLoader final : SongLoader {
    std::unique_ptr<Song> LoadSong(const std::string&, const std::string&, std::string&, SongView&) override { return nullptr; }
    std::string UnwrapRmi(const std::string&, std::string&) override { return {}; }
};
struct NoMessages final : MessageSink {
    void showError(const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    const uint32_t events = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 1000000;
    // 16 tracks of 240 events a second.
    const uint32_t seconds = (events + 3839) / 3840;
    std::unique_ptr<Song> song = bench::MakeDenseSong(seconds, 240);
    const uint32_t total = song->eventCount();
    const uint32_t middle = song->songLengthMs / 2;

    ManualClock clock(1000);
    ManualTimer timer(clock);
    NullService service;
    NoMessages messages;
    PlayerView view;
    NoLoader loader;
    PlayerDeps deps(service, clock, timer, messages, view, loader);
    deps.noticeLimit = std::chrono::milliseconds(0);  // these ports send no close notice
    Player player(std::move(deps));
    player.StartLoadedSong(std::move(song), "SMF Format 1");
    timer.advance(5);

    double best = 1e9, sum = 0;
    const int runs = 10;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        player.LocateTo(middle);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, ms);
        sum += ms;
    }
    std::printf("LocateTo(%u ms) in a song of %u events (%u s): best %.2f ms, mean %.2f ms over %d runs\n", middle, total,
                seconds, best, sum / runs, runs);
    return 0;
}
