/*
 * Drives the play list through menu clicks, Next, Previous and the end of a song, then compares
 * list, menu, display and loader. A list is started with open(), time passes with run(), and the
 * end of a song leaves a request pending until ServiceOpenSmfProc() is called by hand. PlayIndex()
 * and menu.ticked count from 1, FileListClick() from 0. Index and tick may differ: the index is
 * where Next goes on from, the tick marks the entry that plays, and 0 means no tick.
 */
#include "PlayListFixture.h"

namespace velmora::test {
namespace {

// Five songs in a list, the first playing.
class NavigationTest : public PlayListTest {
protected:
    // ASSERT_* needs a function returning void, and a failure leaves five() alone, not the calling
    // test. The open already loads 1.mid, so tests that watch the loader take its count after this
    // call.
    void five() {
        std::vector<std::string> paths;
        for (const char* n : {"1.mid", "2.mid", "3.mid", "4.mid", "5.mid"}) paths.push_back(pathOf(song(n)));
        ASSERT_EQ(open(paths).added, 5);
        ASSERT_EQ(view.fileName, "1.mid");
    }
};

// With one entry, wrapping round leads from 1 back to 1, which would load the song a second time;
// the count staying at 1 rules that out.
TEST_F(NavigationTest, WithNoListOrOneEntryNextAndPreviousDoNothing) {
    list().PlayNextEntry();
    list().PlayPrevEntry();
    list().FileListClick(0);  // "なし"
    EXPECT_EQ(loader.loads, 0);
    open({pathOf(song("only.mid"))});
    ASSERT_EQ(loader.loads, 1);
    list().PlayNextEntry();
    list().PlayPrevEntry();
    EXPECT_EQ(loader.loads, 1) << "a single song is not restarted";
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(NavigationTest, NextAndPreviousWrapAndMoveTheTick) {
    five();
    list().PlayPrevEntry();
    EXPECT_EQ(list().PlayIndex(), 5);
    EXPECT_EQ(view.fileName, "5.mid");
    EXPECT_EQ(menu.ticked, 5);
    list().PlayNextEntry();
    EXPECT_EQ(list().PlayIndex(), 1);
    EXPECT_EQ(view.fileName, "1.mid");
    EXPECT_EQ(menu.ticked, 1);
}

TEST_F(NavigationTest, ChoosingTheCurrentItemDoesNotRestartItAnotherPlaysIt) {
    five();
    const int loads = loader.loads;
    list().FileListClick(0);
    EXPECT_EQ(loader.loads, loads);
    // Item 3 counted from 0 is entry 4 counted from 1.
    list().FileListClick(3);
    EXPECT_EQ(view.fileName, "4.mid");
    EXPECT_EQ(list().PlayIndex(), 4);
    EXPECT_EQ(menu.ticked, 4);
}

// A click and Next treat a failing entry differently. The click on b leaves the index at 1; Next
// moves it to 2 while the tick stays on a, which is still heard. If the index did not move, the
// second Next would try b again and never reach c.
TEST_F(NavigationTest, AFailedStartKeepsTheTickAndNextGoesOnFromTheFailedEntry) {
    const PlayListEntry a = song("a.mid"), c = song("c.mid"), d = song("d.mid");
    const std::string bad = badSong("b.mid");
    open({pathOf(a), bad, pathOf(c), pathOf(d)});
    list().FileListClick(1);  // b fails: nothing moves
    EXPECT_EQ(list().PlayIndex(), 1);
    EXPECT_EQ(menu.ticked, 1);
    EXPECT_EQ(view.fileName, "a.mid");
    list().PlayNextEntry();  // b fails, and stays current
    EXPECT_EQ(list().PlayIndex(), 2);
    EXPECT_EQ(menu.ticked, 1);
    EXPECT_TRUE(timer.running()) << "a still plays";
    list().PlayNextEntry();
    EXPECT_EQ(list().PlayIndex(), 3);
    EXPECT_EQ(view.fileName, "c.mid");
    EXPECT_EQ(menu.ticked, 3);
}

TEST_F(NavigationTest, AppendingThreeWhileTheSecondOfFivePlaysKeepsItPlaying) {
    five();
    list().PlayNextEntry();
    ASSERT_EQ(view.fileName, "2.mid");
    run(300);
    list().ListModeClick(1);
    const int loads = loader.loads;
    // In append mode these go in behind entry 5, so 5 + 3 = 8 entries and 8.mid is captions[7].
    open({pathOf(song("6.mid")), pathOf(song("7.mid")), pathOf(song("8.mid"))});
    EXPECT_EQ(menu.captions.size(), 8u);
    EXPECT_EQ(menu.captions[7], "8.mid");
    EXPECT_EQ(menu.ticked, 2);
    EXPECT_EQ(list().PlayCount(), 8);
    EXPECT_EQ(loader.loads, loads);
    EXPECT_TRUE(timer.running());
}

TEST_F(NavigationTest, ANewListOfTwoAfterSixHasTwoItemsTheFirstTicked) {
    five();
    list().ListModeClick(1);
    open({pathOf(song("6.mid"))});
    list().ListModeClick(0);
    EXPECT_EQ(menu.listMode, 0);
    open({pathOf(song("x.mid")), pathOf(song("y.mid"))});
    EXPECT_EQ(menu.captions, (std::vector<std::string>{"x.mid", "y.mid"}));
    EXPECT_EQ(menu.ticked, 1);
    EXPECT_EQ(list().PlayCount(), 2);
    EXPECT_EQ(view.fileName, "x.mid");
}

// The old list was at entry 4. Opening a new one sets the index to 1 although bad.mid cannot
// start, and clears the tick, so Next goes to 2 and not on from the old place.
TEST_F(NavigationTest, WhenTheFirstEntryOfANewListFailsItIsStillTheCurrentOne) {
    five();
    list().FileListClick(3);
    open({badSong("bad.mid"), pathOf(song("b.mid")), pathOf(song("c.mid"))});
    EXPECT_EQ(list().PlayCount(), 3);
    EXPECT_EQ(list().PlayIndex(), 1);
    EXPECT_EQ(menu.ticked, 0);
    list().PlayNextEntry();
    EXPECT_EQ(view.fileName, "b.mid");
    EXPECT_EQ(menu.ticked, 2);
}

TEST_F(NavigationTest, ListModeChangesOnlyTheModeAndItsTick) {
    five();
    // The mode matters at the next open, so the click itself must change neither count.
    const int rebuilds = menu.rebuilds, loads = loader.loads;
    list().ListModeClick(1);
    EXPECT_EQ(list().OpenMode(), 1);
    EXPECT_EQ(menu.listMode, 1);
    EXPECT_EQ(menu.rebuilds, rebuilds);
    EXPECT_EQ(loader.loads, loads);
    EXPECT_EQ(list().PlayCount(), 5);
}

TEST_F(NavigationTest, TheEndOfASongStartsTheNextThroughOpenSmfProc) {
    five();
    // Longer than a song: one started at 0 is still playing at 9990 and over by 10090, which the
    // test of Next and Previous during a load relies on.
    run(10100);
    EXPECT_TRUE(player().OpenSmfProcPending());
    EXPECT_TRUE(player().ServiceOpenSmfProc());
    EXPECT_EQ(view.fileName, "2.mid");
    EXPECT_EQ(menu.ticked, 2);
}

TEST_F(NavigationTest, AnEntryThatCannotStartAtTheEndOfASongIsPassedOver) {
    loader.messages = &messages;
    const PlayListEntry a = song("a.mid"), c = song("c.mid");
    open({pathOf(a), badSong("b.mid"), pathOf(c)});
    run(10100);
    // One call has to try b, fail and go on to c.
    ASSERT_TRUE(player().ServiceOpenSmfProc());
    EXPECT_EQ(messages.shown.size(), 1u) << "b is named once";
    EXPECT_EQ(view.fileName, "c.mid");
    EXPECT_EQ(list().PlayIndex(), 3);
    EXPECT_EQ(menu.ticked, 3);
    EXPECT_TRUE(timer.running());
}

TEST_F(NavigationTest, AListWhereNothingStartsStopsAfterOneRound) {
    loader.messages = &messages;
    const PlayListEntry a = song("a.mid");
    open({pathOf(a), badSong("b.mid"), badSong("c.mid")});
    // The round after a's end is b, c and, by wrapping, a again. With all three failing, a search
    // without a limit would never come back.
    loader.songs.erase(pathOf(a));  // a cannot be read any more either
    view.knob = 8920;               // where the display put it as a ended
    run(10100);
    player().ServiceOpenSmfProc();
    EXPECT_EQ(messages.shown.size(), 3u) << "b, c and a, each once";
    EXPECT_FALSE(timer.running());
    EXPECT_FALSE(player().OpenSmfProcPending());
    EXPECT_EQ(menu.ticked, 0);
    // Nothing plays, and nothing says it does.
    EXPECT_EQ(view.playPicture, PlayPicture::Stopped);
    EXPECT_EQ(view.knob, 2100);
    EXPECT_EQ(view.fileName, "");
}

TEST_F(NavigationTest, ASongEndingUnderAMessageBoxIsFollowedWhenTheBoxCloses) {
    five();
    bool boxOpen = true;
    // While this returns true, a service call starts nothing and keeps the request pending.
    // boxOpen is captured by reference, so clearing it later needs no new hold.
    list().setStartHold([&] { return boxOpen; });
    run(10100);
    player().ServiceOpenSmfProc();
    EXPECT_EQ(view.fileName, "1.mid") << "nothing starts under the box";
    EXPECT_TRUE(player().OpenSmfProcPending());
    boxOpen = false;
    player().ServiceOpenSmfProc();
    EXPECT_EQ(view.fileName, "2.mid");
    EXPECT_EQ(menu.ticked, 2);
}

TEST_F(NavigationTest, ASongEndingUnderTheBoxOfAFailedNextIsFollowed) {
    loader.messages = &messages;
    const PlayListEntry a = song("a.mid"), c = song("c.mid");
    open({pathOf(a), badSong("b.mid"), pathOf(c)});
    // While b's message waits, a ends and the display timers run.
    messages.whileShown = [this] {
        messages.whileShown = nullptr;
        run(10100);
        player().ServiceOpenSmfProc();
    };
    // Next fails on b, and a ends inside b's message. The service call after the box has closed
    // must leave c playing, reached from b and not from a.
    list().PlayNextEntry();
    player().ServiceOpenSmfProc();
    EXPECT_EQ(view.fileName, "c.mid");
    EXPECT_EQ(menu.ticked, 3);
    EXPECT_TRUE(timer.running());
}

// A song that ends while Next or Previous reads the new one moves the index
// too; the entry asked for must stay the current one.
TEST_F(NavigationTest, NextAndPreviousKeepTheirEntryWhenTheOldSongEndsDuringTheLoad) {
    five();
    // First Next goes from 1 to 2 and 3.mid follows; then Previous goes from 3 to 2 and 3.mid
    // follows again.
    for (const bool forward : {true, false}) {
        const int32_t from = list().PlayIndex();
        const int32_t to = forward ? from + 1 : (from == 1 ? 5 : from - 1);
        // Stops just short of the end, so that the 100 run inside the load carries the old song
        // over it.
        run(9990);
        loader.duringLoad = [this](const std::string&) {
            loader.duringLoad = nullptr;
            run(100);  // the old song ends
        };
        if (forward)
            list().PlayNextEntry();
        else
            list().PlayPrevEntry();
        ASSERT_EQ(view.fileName, std::to_string(to) + ".mid");
        EXPECT_EQ(list().PlayIndex(), to) << (forward ? "next" : "previous");
        EXPECT_EQ(menu.ticked, to);
        run(10100);
        player().ServiceOpenSmfProc();
        // The entry after to, with wrapping: 2 gives 3, 5 gives 1. An extra step caused by the old
        // song's end would show up here.
        EXPECT_EQ(view.fileName, std::to_string(to % 5 + 1) + ".mid") << "no song is skipped";
    }
}

TEST_F(NavigationTest, GoingResidentForgetsTheList) {
    five();
    // Leaves nothing to append to, so the next open starts its first song even in append mode.
    list().Forget();
    EXPECT_EQ(list().PlayCount(), 0);
    list().ListModeClick(1);
    open({pathOf(song("a.mid"))});
    EXPECT_EQ(menu.captions, (std::vector<std::string>{"a.mid"})) << "a new list in either mode";
    EXPECT_EQ(view.fileName, "a.mid");
}

}  // namespace
}  // namespace velmora::test
