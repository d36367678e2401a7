/*
 * Checks the controls that move or stop playback: locate, pause, stop, winding, the slider, a
 * change of port and a change of timer period. The tests act on a running or paused song and then
 * compare song time, the timer and the recorded messages with what the position calls for. Song
 * time stands still during a pause, however far the clock moves. A locate or a port change resets
 * the output and restores programs and controllers without replaying earlier notes. The SliderMath
 * tests call the plain functions for knob and wind positions, with no engine.
 */
#include "EngineFixture.h"
#include "playback/SliderMath.h"

#include <algorithm>

namespace velmora::test {
namespace {

// The index of the first message equal to `hex` at or after `from`, or -1.
long Find(const std::vector<std::string>& s, const std::string& hex, size_t from = 0) {
    // Clamping the start to the size makes a position past the end give -1 instead of an iterator
    // out of range.
    auto it = std::find(s.begin() + static_cast<long>(std::min(from, s.size())), s.end(), hex);
    return it == s.end() ? -1 : it - s.begin();
}

SongBuilder ProgramAndVolumeAtTenSeconds() {
    SongBuilder b;
    b.track().at(0, 0x90, 60, 100).at(500, 0x80, 60, 0).at(10000, 0xC0, 5, 0).at(10000, 0xB0, 7, 90)
        .at(12000, 0x90, 61, 100).at(20000, 0xE0, 0, 70).at(30000, 0x90, 62, 100).at(31000, 0x80, 62, 0);
    b.track().at(15000, 0xB1, 10, 20).at(29000, 0xD1, 5, 0).at(40000, 0x91, 40, 100);
    return b;
}

TEST_F(EngineTest, LocateChasesControllersAndProgramsThenPlaysOn) {
    play(ProgramAndVolumeAtTenSeconds());
    run(5);
    log().clear();
    player().LocateTo(30000);
    const std::vector<std::string> s = sentHex();
    const long reset = Find(s, "RESET");
    ASSERT_GE(reset, 0);
    EXPECT_EQ(s[static_cast<size_t>(reset) + 1], "F0 7E 7F 09 01 F7");
    const std::vector<std::string> chased(s.begin() + reset + 2, s.end());
    ASSERT_EQ(chased.size(), 4u + 16u);
    // The chase runs track by track, not by time: E0 of 20 s comes before B1 of 15 s because it is
    // in the first track. The notes and the channel pressure D1 before 30 s are left out.
    EXPECT_EQ((std::vector<std::string>(chased.begin(), chased.begin() + 4)),
              (std::vector<std::string>{"C0 05", "B0 07 5A", "E0 00 46", "B1 0A 14"}));
    EXPECT_EQ(chased[4], "C0 05") << "then every program again";
    // The second channel has no program in this song and gets 0.
    EXPECT_EQ(chased[5], "C1 00");
    EXPECT_EQ(Load(player().channels().program[1]), 5);
    EXPECT_EQ(Load(player().channels().ctl(Controller::Volume, 1)), 90);
    log().clear();
    run(1);
    run(1000);
    // An event exactly at the target counts as still to come, so the note at 30 000 ms sounds.
    EXPECT_EQ(sentHex(), (std::vector<std::string>{"90 3E 64", "80 3E 00"}));
}

TEST_F(EngineTest, LocateWhilePausedStaysPaused) {
    play(ProgramAndVolumeAtTenSeconds());
    run(5);
    player().PauseSong();
    player().LocateTo(30000);
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(player().SongTimeMs(), 30000u);
    // No tick comes while paused: the panel's time and bar counter move with the locate.
    EXPECT_EQ(Load(player().panel().elapsedSec), 30);
    // 30 s at 960 ticks a second.
    EXPECT_EQ(Load(player().panel().songTick), 28800);
    log().clear();
    clock.advanceMs(7000);
    player().PlaySong();
    run(5);
    EXPECT_EQ(sentHex(), (std::vector<std::string>{"90 3E 64"}));
}

TEST_F(EngineTest, PauseAndPlayContinueAtThePausedPosition) {
    SongBuilder b;
    b.at(0, 0x90, 60, 100).at(12500, 0x80, 60, 0).length(20000);
    play(b);
    run(5);
    run(12300);
    player().PauseSong();
    EXPECT_EQ(player().SongTimeMs(), 12300u);
    EXPECT_EQ(view.playPicture, PlayPicture::Stopped);
    clock.advanceMs(5000);
    log().clear();
    player().PlaySong();
    EXPECT_EQ(view.playPicture, PlayPicture::Playing);
    // 12 300 + 195 is 12 495 ms, one tick short of the release at 12 500; the five seconds of
    // pause must not count.
    run(195);
    EXPECT_TRUE(log().messages().empty());
    run(5);
    EXPECT_EQ(sentHex(), (std::vector<std::string>{"80 3C 00"}));
}

TEST_F(EngineTest, StopThenPlayStartsFromTheTop) {
    SongBuilder b;
    b.at(0, 0x90, 60, 100).at(1000, 0x80, 60, 0).length(5000);
    play(b);
    run(2000);
    player().StopSong();
    EXPECT_EQ(view.knob, kKnobLeftMin);
    EXPECT_EQ(player().SongTimeMs(), 0u);
    log().clear();
    clock.advanceMs(3000);
    player().PlaySong();
    run(5);
    EXPECT_EQ(sentHex(), (std::vector<std::string>{"90 3C 64"}));
}

TEST_F(EngineTest, TransportDoesNothingWithoutASong) {
    Player& p = player();
    p.PlaySong();
    p.PauseSong();
    p.StopSong();
    p.RestartSong();
    p.WindPress(true);
    p.WindRelease();
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(service.opens, 0);
    // The picture was never set, so not even the button changes when there is no song.
    EXPECT_EQ(view.playPicture, std::nullopt);
}

TEST(SliderMath, KnobAndPosition) {
    EXPECT_EQ(KnobLeftFromPosition(0, 60000), 2100);
    // The knob travels 6820 units, from 2100 to 8920, so half the song is 2100 + 3410 = 5510. In a
    // song of 3410 ms one unit is 0.5 ms, which makes the two ties below. A length of 0 gives the
    // left end and must not be divided by.
    EXPECT_EQ(KnobLeftFromPosition(30000, 60000), 5510);
    EXPECT_EQ(KnobLeftFromPosition(60000, 60000), 8920);
    EXPECT_EQ(KnobLeftFromPosition(90000, 60000), 8920);
    EXPECT_EQ(KnobLeftFromPosition(100, 0), 2100);
    EXPECT_EQ(PositionFromKnobLeft(8920, 60000), 60000u);
    EXPECT_EQ(PositionFromKnobLeft(5510, 60000), 30000u);
    EXPECT_EQ(PositionFromKnobLeft(2100, 60000), 0u);
    EXPECT_EQ(PositionFromKnobLeft(2101, 3410), 0u) << "0.5 rounds to even";
    EXPECT_EQ(PositionFromKnobLeft(2103, 3410), 2u) << "1.5 rounds to even";
    // The result is the knob's start plus pointer minus press, held to the track: 5000 + 250 - 100
    // = 5150, while 8900 + 300 stops at 8920.
    EXPECT_EQ(DraggedKnobLeft(8900, 400, 100), 8920);
    EXPECT_EQ(DraggedKnobLeft(2200, 0, 300), 2100);
    EXPECT_EQ(DraggedKnobLeft(5000, 250, 100), 5150);
}

TEST(SliderMath, WindTarget) {
    // The first argument chooses the base: the paused time in the second or the running time in
    // the third. The offset is subtracted, so a negative one winds forward: 10000 - (-1000) =
    // 11000.
    EXPECT_EQ(WindTargetFor(false, 0, 10000, -1000, 60000), 11000u);
    EXPECT_EQ(WindTargetFor(true, 5000, 999999, -3000, 60000), 8000u);
    EXPECT_EQ(WindTargetFor(false, 0, 500, 2000, 60000), 0u) << "winding back past the start";
    EXPECT_EQ(WindTargetFor(false, 0, 59500, -2000, 60000), 60000u);
}

TEST_F(EngineTest, HeldFastForwardWindsEverFaster) {
    SongBuilder b;
    b.at(0, 0x90, 60, 100).length(120000);
    play(b);
    run(5);
    run(10000);  // song time 10 s
    player().WindPress(true);
    EXPECT_EQ(player().state().windTarget, 11000);
    // Each mChg() adds a step one second longer than the last, and while the song plays the base
    // keeps moving with the clock.
    for (int step = 0; step < 3; ++step) {  // the 300 ms winding timer
        clock.advanceMs(300);
        player().mChg();
    }
    // 10 s + 1 + 2 + 3 + 4 s, plus the 0.9 s the button was held.
    EXPECT_EQ(player().state().windTarget, 10000 + 900 + 10000);
    EXPECT_EQ(view.windDigits, 20900u);
    EXPECT_EQ(view.knob, KnobLeftFromPosition(20900, 120000));
    player().WindRelease();
    EXPECT_TRUE(timer.running());
    EXPECT_EQ(player().SongTimeMs(), 20900u);
}

TEST_F(EngineTest, RewindWhilePausedStepsFromThePausedTime) {
    SongBuilder b;
    b.at(0, 0x90, 60, 100).length(120000);
    play(b);
    run(5);
    run(2500);
    player().PauseSong();
    player().WindPress(false);
    // The base stays at 2500 ms while paused, so the 300 ms between steps do not count: the target
    // goes 1500, 500, then 0.
    EXPECT_EQ(player().state().windTarget, 1500);
    clock.advanceMs(300);
    player().mChg();
    EXPECT_EQ(player().state().windTarget, 500);
    clock.advanceMs(300);
    player().mChg();
    EXPECT_EQ(player().state().windTarget, 0) << "stops at the start";
    player().WindRelease();
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(player().SongTimeMs(), 0u);
}

TEST_F(EngineTest, SliderReleasedAtTheRightEndEndsTheSong) {
    SongBuilder b;
    b.at(0, 0x90, 60, 100).length(60000);
    const PlayListEntry e1 = addSong("1.mid", b), e2 = addSong("2.mid", b);
    setList({e1, e2});
    ASSERT_EQ(request().PlayEntry(e1), PlayOutcome::Started);
    run(5);
    player().SliderPress(100);
    // A drag of 9000 exceeds the knob's travel of 6820, so the knob stops at the right end and the
    // position is the full length. The length itself is not past the end, so it takes the next
    // tick to end the song.
    player().SliderMove(100 + 9000);
    EXPECT_EQ(view.knob, kKnobLeftMax);
    player().SliderRelease();
    EXPECT_EQ(player().SongTimeMs(), 60000u);
    run(5);
    EXPECT_EQ(Load(player().panel().startNextRequest), 1);
}

// Every way of stopping sound leaves nothing sounding: the held note gets
// its velocity-0 release and its channel All Sound Off (which also ends the
// note the pedal holds), after the last note start.
struct StopPath {
    std::string name;
    std::function<void(EngineTest&, Player&)> stop;
};

class StopPaths : public EngineTest, public ::testing::WithParamInterface<StopPath> {};

TEST_P(StopPaths, LeaveNoNoteSounding) {
    SongBuilder b;
    // Note 64 is the last start, so the search for releases can begin right after it. Status 0x92
    // is channel 3 in the matrix, whose channels count from 1.
    b.at(0, 0xB2, 64, 127).at(0, 0x92, 60, 100).at(0, 0x92, 60, 100).at(0, 0x92, 64, 100).length(60000);
    play(b);
    run(5);
    ASSERT_EQ(Load(player().channels().noteMatrix[3][64]), -1);
    GetParam().stop(*this, player());
    const std::vector<std::string> s = sentHex();
    const long offset = Find(s, "92 40 64") + 1;
    EXPECT_GE(Find(s, "92 40 00", static_cast<size_t>(offset)), 0);
    EXPECT_GE(Find(s, "B2 78 00", static_cast<size_t>(offset)), 0);
    for (int c = 1; c <= kChannels; ++c)
        for (int n = 0; n < kNotes; ++n) EXPECT_EQ(Load(player().channels().noteMatrix[c][n]), 0);
}

void PrintTo(const StopPath& p, std::ostream* os) { *os << p.name; }

const StopPath kStopPaths[] = {
    {"Pause", [](EngineTest&, Player& p) { p.PauseSong(); }},
    {"Stop", [](EngineTest&, Player& p) { p.StopSong(); }},
    {"Restart", [](EngineTest&, Player& p) { p.RestartSong(); }},
    {"Locate", [](EngineTest&, Player& p) { p.LocateTo(30000); }},
    {"Wind", [](EngineTest&, Player& p) { p.WindPress(true); }},
    {"PortChange", [](EngineTest&, Player& p) { p.SelectPort(1); }},
    {"SongChange", [](EngineTest& t, Player& p) {
         SongBuilder other;
         // No tick follows the change, so this note at time 0 has not been sent and the matrix
         // must still be empty.
         other.at(0, 0x90, 1, 1);
         (void)p;
         t.requestPublic().PlayEntry(t.addSongPublic("other.mid", other));
     }},
    {"StopAndClosePort", [](EngineTest&, Player& p) { p.StopAndClosePort(); }},
    {"EndOfSong", [](EngineTest& t, Player& p) {
         // With one entry the song would restart in place and sound its notes again, filling the
         // matrix.
         p.SetPlayCount(2);  // the next entry waits for the UI thread
         t.runPublic(60010);
     }},
};

INSTANTIATE_TEST_SUITE_P(Engine, StopPaths, ::testing::ValuesIn(kStopPaths),
                         [](const auto& info) { return info.param.name; });

TEST_F(EngineTest, PortChangeMidSongKeepsProgramsControllersAndPosition) {
    SongBuilder b;
    b.at(0, 0xC3, 20, 0).at(0, 0xB3, 7, 70).at(0, 0x93, 60, 100).at(1000, 0x83, 60, 0).at(5000, 0x93, 62, 100)
        .length(10000);
    play(b);
    run(5);
    run(3000);
    player().SelectPort(1);
    EXPECT_EQ(player().MidiOutPortSetting(), 1);
    const std::vector<std::string> s = sentHex(1);
    const long reset = Find(s, "RESET");
    ASSERT_GE(reset, 0);
    EXPECT_GE(Find(s, "C3 14", static_cast<size_t>(reset)), 0);
    EXPECT_GE(Find(s, "B3 07 46", static_cast<size_t>(reset)), 0);
    EXPECT_EQ(Find(s, "93 3C 64"), -1) << "notes before the position are not replayed";
    EXPECT_EQ(sentHex(0).back(), "F0 7E 7F 09 01 F7") << "the old port is closed with the GM reset";
    EXPECT_TRUE(timer.running());
    log(1).clear();
    // 3000 + 2000 ms reaches the note at 5000 only if the position came over to the new port
    // unchanged.
    run(2000);
    EXPECT_EQ(sentHex(1), (std::vector<std::string>{"93 3E 64"}));
}

TEST_F(EngineTest, PortChangeWhilePausedKeepsThePause) {
    SongBuilder b;
    b.at(0, 0x90, 60, 100).at(4000, 0x90, 62, 100).length(10000);
    play(b);
    run(5);
    run(3000);
    player().PauseSong();
    player().SelectPort(1);
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(player().SongTimeMs(), 3000u);
    log(1).clear();
    player().PlaySong();
    run(1000);
    EXPECT_EQ(sentHex(1), (std::vector<std::string>{"90 3E 64"}));
}

TEST_F(EngineTest, ChoosingTheCheckedPortDoesNothing) {
    SongBuilder b;
    b.at(0, 0x90, 60, 100).length(10000);
    play(b);
    const int opens = service.opens;
    // -1 is the setting in force here, so nothing may be reopened or sent.
    player().SelectPort(-1);
    EXPECT_EQ(service.opens, opens);
    EXPECT_TRUE(log().messages().empty());
}

TEST_F(EngineTest, ApplyTimerPeriodKeepsThePosition) {
    SongBuilder b;
    b.at(0, 0x90, 60, 100).at(1000, 0x80, 60, 0).length(10000);
    play(b);
    run(5);
    run(500);
    player().ApplySettings(EngineSettings{1, RepeatMode::AllSongs, -1, -1, -1});
    player().ApplyTimerPeriod();
    EXPECT_EQ(timer.periodMs(), 1u);
    log().clear();
    // Ticks now come every ms from 500, so 499 more reach 999, one short of the release. A
    // position lost or shifted by the new period would show here.
    run(499);
    EXPECT_TRUE(log().messages().empty());
    run(1);
    EXPECT_EQ(sentHex(), (std::vector<std::string>{"80 3C 00"}));
}

}  // namespace
}  // namespace velmora::test
