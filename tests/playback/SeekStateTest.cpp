// A seek's chase on the real synthesizer queue, rendered silently: every
// controller, program and pitch bend the chase sends must reach the
// synthesizer, however many there are.

#include "EngineFixture.h"
#include "platform/OfflineSynth.h"
#include "platform/SynthCore.h"

namespace velmora::test {
namespace {

class SynthService final : public MidiOutService {
public:
    explicit SynthService(OfflineSynth& synth) : synth_(synth) {}
    std::vector<MidiOutDeviceInfo> devices() const override { return {{"Offline synthesizer"}}; }
    std::unique_ptr<MidiOutPort> open(int, std::function<void(PortNotice)> notice) override {
        notice(PortNotice::Opened);
        return std::make_unique<Port>(synth_, std::move(notice));
    }

private:
    class Port final : public MidiOutPort {
    public:
        Port(OfflineSynth& s, std::function<void(PortNotice)> n) : synth_(s), notice_(std::move(n)) {}
        ~Port() override { notice_(PortNotice::Closed); }
        void send(uint8_t s, uint8_t d1, uint8_t d2) override { synth_.send(s, d1, d2); }
        void sendLong(std::span<const uint8_t> b) override {
            synth_.sendLong(b);
            notice_(PortNotice::LongDone);
        }
        void reset() override { synth_.reset(); }
        uint64_t dropped() const override { return synth_.dropped(); }

    private:
        OfflineSynth& synth_;
        std::function<void(PortNotice)> notice_;
    };
    OfflineSynth& synth_;
};

TEST(SeekState, EveryChasedMessageReachesTheSynthesizer) {
    std::string error;
    auto synth = OfflineSynth::Create(SynthConfig{}, error);
    if (!synth) GTEST_SKIP() << error;
    // 600 pitch bends on each of the 16 channels, then volume 20 and
    // program 40 at 10 s: a chase of nearly 10 000 messages, more than twice
    // what the queue holds.
    SongBuilder b;
    for (int c = 0; c < 16; ++c) {
        b.track();
        for (int i = 0; i < 600; ++i) b.at(static_cast<uint32_t>(i * 15), static_cast<uint8_t>(0xE0 | c), 0, 64 + i % 8);
        b.at(10000, static_cast<uint8_t>(0xB0 | c), 7, 20).at(10000, static_cast<uint8_t>(0xC0 | c), 40);
        b.at(20000, static_cast<uint8_t>(0x90 | c), 60, 100);
    }
    ManualClock clock(1000);
    ManualTimer timer(clock);
    SynthService service(*synth);
    MessageRecorder messages;
    ViewRecorder view;
    PlayerDeps deps{service, clock, timer, messages, view};
    deps.noticeLimit = std::chrono::milliseconds(0);
    Player player(std::move(deps));
    player.StartLoadedSong(b.build(), "SMF Format 1");
    timer.advance(5);
    player.LocateTo(15000);
    std::array<float, 64> left{}, right{};
    synth->render(left.size(), left.data(), right.data());
    for (int c = 0; c < 16; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(synth->core().controller(c, 7), 20);
        if (c != 9) {
            EXPECT_EQ(synth->core().program(c), 40);  // channel 10 plays drum kits
        }
    }
    EXPECT_EQ(player.DroppedMessages(), 0u);
}

}  // namespace
}  // namespace velmora::test
