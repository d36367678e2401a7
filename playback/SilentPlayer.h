#pragma once
// A Player with nothing of the outside world behind it, for benchmarks and
// fuzz targets: songs are handed over in memory (StartLoadedSong), time moves
// only when the manual timer is advanced, and the one output device takes
// every message and sends nothing. Everything here runs on the caller's
// thread; the manual timer ticks the sequencer inside advance().

#include "platform/ManualClock.h"
#include "platform/RecordingMidiOut.h"
#include "playback/Player.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

// One device, "null"; its ports are NullMidiOut and answer the open at once.
class NullMidiOutService final : public MidiOutService {
public:
    std::vector<MidiOutDeviceInfo> devices() const override { return {{"null"}}; }
    std::unique_ptr<MidiOutPort> open(int, std::function<void(PortNotice)> notice) override {
        notice(PortNotice::Opened);
        return std::make_unique<NullMidiOut>();
    }
};

struct DroppedMessages final : MessageSink {
    void showError(const std::string&) override {}
};

struct SilentPlayer {
    static PlayerDeps Deps(NullMidiOutService& service, ManualClock& clock, ManualTimer& timer,
                           DroppedMessages& messages, PlayerView& view) {
        PlayerDeps deps(service, clock, timer, messages, view);
        deps.noticeLimit = std::chrono::milliseconds(0);  // these ports send no close notice
        return deps;
    }

    ManualClock clock{1000};
    ManualTimer timer{clock};
    NullMidiOutService service;
    DroppedMessages messages;
    PlayerView view;
    Player player{Deps(service, clock, timer, messages, view)};
};

}  // namespace velmora
