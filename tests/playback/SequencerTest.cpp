/*
 * Checks which tick sends an event, what the panel reads afterwards, and what the engine does when
 * a song passes its end. A test builds a song with SongBuilder, starts it through play() or
 * through setList() and PlayEntry(), moves time with run(), then compares the recorded messages
 * and the panel values. The first tick after a start has song time 0, so run(5) followed by
 * run(500) stands at 500 ms. When another entry is to follow, the end stops the timer and raises
 * startNextRequest, and the test itself must call ServiceOpenSmfProc() to get the next song
 * loaded.
 */
#include "EngineFixture.h"

#include <algorithm>

namespace velmora::test {
namespace {

// Keeps note offs and note ons of any channel by the first hex digit of the status byte, so
// resets, SysEx and program changes do not disturb the comparison. For an empty string s[0] reads
// the terminating null, and the string is dropped.
std::vector<std::string> Notes(const std::vector<std::string>& sent) {
    std::vector<std::string> out;
    for (const std::string& s : sent)
        if (s[0] == '9' || s[0] == '8') out.push_back(s);
    return out;
}

TEST_F(EngineTest, TracksAreServedInOrderAndEachEventOnce) {
    SongBuilder b;
    b.track().at(0, 0x90, 60, 100).at(20, 0x80, 60, 0);
    // The length of 1000 ms outlasts run(100). Without it the song would end at 40 ms, restart in
    // place and send its notes again. At 20 ms both tracks have events due: the first track's
    // release goes out before the second track's release and new note.
    b.track().at(0, 0x91, 62, 100).at(20, 0x81, 62, 0).at(20, 0x91, 64, 100).at(40, 0x81, 64, 0).length(1000);
    play(b);
    run(100);
    EXPECT_EQ(Notes(sentHex()), (std::vector<std::string>{"90 3C 64", "91 3E 64", "80 3C 00", "81 3E 00", "91 40 64",
                                                          "81 40 00"}));
}

TEST_F(EngineTest, TickPublishesTheTempoOfTheLastChangeAlreadyPassed) {
    SongBuilder b;
    b.tempo(960, 600000).at(3000, 0x90, 60, 100);  // tick 960 is 1000 ms at 120 per minute
    play(b);
    run(5);
    EXPECT_EQ(Load(player().panel().tempoUs), 0) << "at song time 0 no change lies before now";
    run(500);
    EXPECT_EQ(Load(player().panel().tempoUs), 500000);
    // Song time is now exactly 1000 ms, since two quarters of 480 ticks at 500 000 us precede tick
    // 960. The comparison with now is strict, so 600000 shows only on a later tick.
    run(500);
    EXPECT_EQ(Load(player().panel().tempoUs), 500000) << "a change exactly at now has not passed yet";
    run(10);
    EXPECT_EQ(Load(player().panel().tempoUs), 600000);
}

TEST_F(EngineTest, EventIsSentAtTheFirstTickAtOrAfterItsTime) {
    SongBuilder b;
    b.at(0, 0x90, 60, 100).at(12, 0x80, 60, 0);
    play(b);
    run(5);  // first tick: song time 0
    const uint64_t t0 = clock.nowMicros();
    run(20);
    const std::vector<Sent> s = log().messages();
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s[1].timeMicros - t0, 15000u);  // ticks at 0, 5, 10, 15: 12 ms is due at 15
}

TEST_F(EngineTest, SongEndsOnTheFirstTickAfterItsLength) {
    settings.repeatMode = RepeatMode::AllSongs;
    SongBuilder b;
    b.at(10000, 0x90, 60, 100);
    // Two entries are needed here, because a list of one restarts in place and leaves
    // startNextRequest at 0.
    const PlayListEntry a = addSong("a.mid", b), c = addSong("b.mid", b);
    setList({a, c});
    ASSERT_EQ(request().PlayEntry(a), PlayOutcome::Started);
    run(5);  // first tick at song time 0
    run(10000);
    EXPECT_EQ(Load(player().panel().startNextRequest), 0) << "10 000 ms is not yet past the end";
    EXPECT_EQ(Notes(sentHex()).back(), "90 3C 64");
    run(5);
    EXPECT_EQ(Load(player().panel().startNextRequest), 1);
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(player().playPosition().PlayIndex(), 2);
}

TEST_F(EngineTest, EventsUpToALengthOffTheTimerGridAreSentBeforeTheEnd) {
    // Ticks at 1000 and 1005 ms: the cymbal at 1002 ms, the last event, is
    // due on the very tick that finds the song over.
    settings.repeatMode = RepeatMode::AllSongs;
    SongBuilder b;
    b.at(0, 0x99, 36, 100).at(1002, 0x99, 49, 110);
    const PlayListEntry a = addSong("a.mid", b), c = addSong("b.mid", b);
    setList({a, c});
    ASSERT_EQ(request().PlayEntry(a), PlayOutcome::Started);
    log().clear();
    // The first of these ticks has song time 0, so 1010 ms of clock reach song time 1005, the
    // first tick past both the cymbal and the length of 1002.
    run(1010);
    ASSERT_EQ(Load(player().panel().startNextRequest), 1);
    const std::vector<std::string> sent = sentHex();
    const auto cymbal = std::find(sent.begin(), sent.end(), "99 31 6E");
    ASSERT_NE(cymbal, sent.end());
    EXPECT_LT(cymbal - sent.begin(), std::find(sent.begin(), sent.end(), "RESET") - sent.begin())
        << "the cymbal goes out before the end's reset";
}

TEST_F(EngineTest, SongEndingNearTheClockWrapEndsAfterASeek) {
    // 49.7 days of song, ending 2 ms short of the 32-bit millisecond
    // counter's wrap: the tick after the one at the end reads past the wrap.
    settings.repeatMode = RepeatMode::AllSongs;
    const uint32_t length = 0xFFFFFFFEu;
    SongBuilder b;
    b.at(0, 0x90, 60, 100).at(length, 0x90, 62, 100);
    const PlayListEntry a = addSong("a.mid", b), c = addSong("b.mid", b);
    setList({a, c});
    ASSERT_EQ(request().PlayEntry(a), PlayOutcome::Started);
    run(10);
    // From 30 ms before the end, a tick on the length itself is followed by one at length + 5,
    // which is 0x100000003 and reads as 3 in 32 bits. Compared that way, the time would look like
    // the start of the song and the end would be missed.
    player().LocateTo(length - 30);
    log().clear();
    run(100);
    EXPECT_EQ(Load(player().panel().startNextRequest), 1) << "the song ended";
    EXPECT_FALSE(timer.running());
    const std::vector<std::string> notes = Notes(sentHex());
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "90 3E 64"), 1);
}

TEST_F(EngineTest, RepeatAllWrapsToTheFirstEntry) {
    SongBuilder b;
    b.at(50, 0x90, 60, 100).at(60, 0x80, 60, 0);
    const PlayListEntry e1 = addSong("1.mid", b), e2 = addSong("2.mid", b), e3 = addSong("3.mid", b);
    setList({e1, e2, e3});
    player().SetPlayIndex(3);
    ASSERT_EQ(request().PlayEntry(e3), PlayOutcome::Started);
    run(200);
    EXPECT_EQ(player().playPosition().PlayIndex(), 1);
    EXPECT_TRUE(player().ServiceOpenSmfProc());
    EXPECT_EQ(view.fileName, "1.mid");
    EXPECT_TRUE(timer.running());
}

TEST_F(EngineTest, RandomEndChoosesEveryEntryEquallyOften) {
    settings.repeatMode = RepeatMode::Random;
    SongBuilder b;
    b.at(10, 0x90, 60, 100).at(20, 0x80, 60, 0);
    std::vector<PlayListEntry> list;
    for (int i = 1; i <= 3; ++i) list.push_back(addSong(std::to_string(i) + ".mid", b));
    setList(list);
    ASSERT_EQ(request().PlayEntry(list[0]), PlayOutcome::Started);
    std::array<int, 4> seen{};
    const int rounds = 3000;
    for (int i = 0; i < rounds; ++i) {
        run(40);
        ASSERT_EQ(Load(player().panel().startNextRequest), 1);
        const int32_t index = player().playPosition().PlayIndex();
        ASSERT_GE(index, 1);
        ASSERT_LE(index, 3);
        ++seen[static_cast<size_t>(index)];
        clock.advanceMicros(static_cast<uint64_t>(i % 7) * 1000 + 1);  // the draws are seeded from the clock
        ASSERT_TRUE(player().ServiceOpenSmfProc());
    }
    // Expects 1000 per entry with a tolerance of 200. An even draw has a standard deviation of
    // about 26 here, so chance alone hardly ever fails the test.
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(seen[static_cast<size_t>(k)], rounds / 3, rounds / 15) << "entry " << k;
}

TEST_F(EngineTest, OneEntryListRestartsInPlaceInEveryMode) {
    for (RepeatMode mode : {RepeatMode::AllSongs, RepeatMode::SingleSong, RepeatMode::Random}) {
        SCOPED_TRACE(StoredRepeatMode(mode));
        player().SetRepeatMode(mode);
        SongBuilder b;
        b.at(0, 0x90, 60, 100).at(30, 0x80, 60, 0);
        play(b, "one" + std::to_string(StoredRepeatMode(mode)) + ".mid");
        // Counted after play(), so that an unchanged value proves the restart used the song
        // already loaded.
        const int loads = loader.loads;
        player().testParts().panel.infoText.set("display text");
        run(100);
        EXPECT_EQ(loader.loads, loads);
        EXPECT_EQ(Load(player().panel().startNextRequest), 0);
        EXPECT_TRUE(timer.running());
        EXPECT_EQ(player().panel().infoText.get(), "SMF Format 1");
        const std::vector<std::string> notes = Notes(sentHex());
        ASSERT_GE(notes.size(), 4u);
        EXPECT_EQ(notes[2], "90 3C 64") << "the song starts again from its beginning";
    }
}

TEST_F(EngineTest, SingleRepeatRestartsWithinALongerList) {
    settings.repeatMode = RepeatMode::SingleSong;
    SongBuilder b;
    b.at(0, 0x90, 60, 100).at(30, 0x80, 60, 0);
    const PlayListEntry e1 = addSong("1.mid", b), e2 = addSong("2.mid", b);
    setList({e1, e2});
    ASSERT_EQ(request().PlayEntry(e1), PlayOutcome::Started);
    run(100);
    EXPECT_EQ(player().playPosition().PlayIndex(), 1);
    EXPECT_FALSE(player().OpenSmfProcPending());
    EXPECT_EQ(loader.loads, 1);
}

TEST_F(EngineTest, SongTickFollowsTheEasyDeltaTimeSetting) {
    SongBuilder b;
    b.at(0, 0x90, 60, 100).at(100, 0x80, 60, 0).length(1000);
    play(b);
    run(5);
    run(150);
    // The last event lies at 100 ms, and 960 ticks a second give 96; the song time of 150 ms would
    // give 144.
    EXPECT_EQ(Load(player().panel().songTick), 96) << "the tick of the last event sent";
    player().ApplySettings(EngineSettings{5, RepeatMode::AllSongs, 0, -1, -1});
    run(100);
    // 250 ms of song time at 500 000 us per quarter and 480 per quarter.
    EXPECT_EQ(Load(player().panel().songTick), 240);
    EXPECT_EQ(Load(player().panel().elapsedSec), 0);
    run(300);
    // Song time is 550 ms. 250 ms showed as 0 and this shows as 1, so seconds are rounded rather
    // than cut off.
    EXPECT_EQ(Load(player().panel().elapsedSec), 1);
}

TEST_F(EngineTest, SongWithoutEventsEndsOnItsFirstTickAfterZero) {
    SongBuilder b;
    play(b);
    run(5);
    EXPECT_TRUE(timer.running());
    const std::vector<std::string> before = sentHex();
    run(5);
    EXPECT_GT(sentHex().size(), before.size()) << "the restart in place resets the output";
}

}  // namespace
}  // namespace velmora::test
