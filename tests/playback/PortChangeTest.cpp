// A change of port as it happens in the program: the port notices travel
// through the Qt event loop, and the wait for them must neither time out nor
// let other work (a click, a close request) run inside it.

#include "EngineFixture.h"
#include "platform/SystemMidiOut.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>

namespace velmora::test {
namespace {

// A device that runs a hook when it is opened: events queued from there
// arrive while the port change is in the middle of its waits.
class PostingDevice final : public MidiOutDevice {
public:
    PostingDevice(std::shared_ptr<MidiOutDevice> inner, std::function<void()>& hook) : inner_(std::move(inner)), hook_(hook) {}
    std::string name() const override { return inner_->name(); }
    std::unique_ptr<MidiOutPort> open(PortNoticeRelay& notices) override {
        if (hook_) hook_();
        return inner_->open(notices);
    }

private:
    std::shared_ptr<MidiOutDevice> inner_;
    std::function<void()>& hook_;
};

class PortChangeTest : public ::testing::Test {
protected:
    PortChangeTest() {
        MidiOutConfig config;
        config.alsa = false;
        config.synth.preload = false;
        service = std::make_unique<SystemMidiOut>(config);
        service->addDevice(std::make_shared<RecordingDevice>("Recorder A", a));
        service->addDevice(std::make_shared<PostingDevice>(std::make_shared<RecordingDevice>("Recorder B", b), onOpenB));
        PlayerDeps deps{*service, clock, timer, messages, view};
        deps.pumpEvents = [] { QCoreApplication::processEvents(); };
        deps.noticeLimit = std::chrono::milliseconds(2000);
        player = std::make_unique<Player>(std::move(deps));
        player->SetMidiOutPort(kPortA);
    }
    ~PortChangeTest() override { player.reset(); }

    void startSong() {
        SongBuilder song;
        song.at(0, 0x90, 60, 100).at(100, 0xC0, 40).at(100, 0xB0, 7, 20).at(900, 0x80, 60, 0).length(5000);
        player->StartLoadedSong(song.build(), "SMF Format 1");
        ASSERT_TRUE(player->PortOpen());
        timer.advance(600);
    }

    static constexpr int kPortA = 1, kPortB = 2;  // after the synthesizer
    int argc = 1;
    char name[16] = "playback_tests";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    ManualClock clock{100000};
    ManualTimer timer{clock};
    std::shared_ptr<RecordingMidiOut> a = std::make_shared<RecordingMidiOut>(clock);
    std::shared_ptr<RecordingMidiOut> b = std::make_shared<RecordingMidiOut>(clock);
    std::function<void()> onOpenB;
    std::unique_ptr<SystemMidiOut> service;
    MessageRecorder messages;
    ViewRecorder view;
    std::unique_ptr<Player> player;
};

TEST_F(PortChangeTest, EveryAwaitedNoticeArrivesAndTheSongGoesOnOnTheNewPort) {
    startSong();
    const auto began = std::chrono::steady_clock::now();
    player->SelectPort(kPortB);
    const auto took = std::chrono::steady_clock::now() - began;
    ASSERT_TRUE(player->PortOpen()) << "the new port's open notice never came";
    EXPECT_LT(took, std::chrono::milliseconds(1500)) << "a wait ran into its time limit";
    std::vector<std::string> sent;
    for (const Sent& m : b->messages()) sent.push_back(m.kind == MidiMessageKind::Reset ? "RESET" : Hex(m.bytes));
    EXPECT_NE(std::find(sent.begin(), sent.end(), "C0 28"), sent.end()) << "the song's program reached the new port";
    EXPECT_NE(std::find(sent.begin(), sent.end(), "B0 07 14"), sent.end());
    EXPECT_TRUE(timer.running());
    EXPECT_EQ(player->SongTimeMs(), 595u);
}

TEST_F(PortChangeTest, NothingElseRunsWhileTheChangeWaitsForItsNotices) {
    startSong();
    bool changing = true;
    bool ranInside = false;
    // A Stop click and a close request that come while the change waits.
    onOpenB = [&] {
        QTimer::singleShot(0, [&] {
            ranInside = ranInside || changing;
            player->StopSong();
        });
        QTimer::singleShot(0, [&] {
            ranInside = ranInside || changing;
            player->StopAndClosePort();
        });
    };
    player->SelectPort(kPortB);
    changing = false;
    EXPECT_FALSE(ranInside);
    EXPECT_TRUE(player->PortOpen());
    EXPECT_EQ(player->SongTimeMs(), 595u) << "the song is where the change found it";
    // Afterwards they run, in order, as the user asked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(player->SongTimeMs(), 0u) << "the stop ran after the change, so the song stands at its start";
    EXPECT_FALSE(player->PortOpen()) << "the shutdown closed the port it found";
    EXPECT_FALSE(timer.running());
}

}  // namespace
}  // namespace velmora::test
