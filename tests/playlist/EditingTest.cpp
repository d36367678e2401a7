// Removing and moving entries of a list while one of them plays: the song
// that plays stays current where it now stands, and the end of the song
// goes on with the entry that follows it in the edited list.

#include "PlayListFixture.h"

#include <ostream>

namespace velmora::test {
namespace {

struct EditCase {
    const char* name;
    int32_t playing;  // the entry of 1.mid .. 5.mid that plays
    std::function<bool(PlayList&)> edit;
    std::vector<std::string> after;  // the list afterwards
    int32_t ticked;                  // the entry marked afterwards (0: none)
    std::string next;                // what the end of the song plays
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditingTest : public PlayListTest, public testing::WithParamInterface<EditCase> {
protected:
    void five(int32_t playing) {
        std::vector<std::string> paths;
        for (const char* n : {"1.mid", "2.mid", "3.mid", "4.mid", "5.mid"}) paths.push_back(pathOf(song(n)));
        ASSERT_EQ(open(paths).added, 5);
        // FileListClick counts from 0 and PlayIndex from 1, hence the minus one. Opening the paths
        // already starts entry 1, so a click is needed for the other entries alone.
        if (playing != 1) list().FileListClick(playing - 1);
        ASSERT_EQ(list().PlayIndex(), playing);
    }
};

TEST_P(EditingTest, KeepsTheSongThatPlaysAndGoesOnAfterIt) {
    const EditCase& c = GetParam();
    five(c.playing);
    // Read after the song has started, so that any further load counted below can come only from
    // the edit.
    const int loads = loader.loads;
    ASSERT_TRUE(c.edit(list()));
    EXPECT_EQ(listed(), c.after);
    EXPECT_EQ(menu.captions, c.after);
    EXPECT_EQ(menu.ticked, c.ticked);
    EXPECT_EQ(loader.loads, loads) << "the song that plays is not restarted";
    EXPECT_TRUE(timer.running());

    run(10100);  // the song ends
    // The following song is taken up by this call. It returns true here, and false in the test of
    // the emptied list, where nothing follows.
    ASSERT_TRUE(player().ServiceOpenSmfProc());
    EXPECT_EQ(view.fileName, c.next);
    // The tick must be on the new song even where the edit had left it at 0. Entry counts from 1,
    // as the tick does.
    EXPECT_EQ(list().Entry(menu.ticked).fileName, c.next);
}

// Removing the entry that plays clears the tick but keeps its place: with 3.mid gone, 4.mid moves
// up to third and comes next. Where nothing follows, play goes round to the first entry. The
// number given to MoveEntries is a place in the list before the move, and the entries go in front
// of what stands there: {1} to 5 puts 1.mid before 5.mid, as the new fourth, and 6 means the end
// of five entries.
INSTANTIATE_TEST_SUITE_P(
    Edits, EditingTest,
    testing::Values(
        EditCase{"RemoveBefore", 3, [](PlayList& l) { return l.RemoveEntries({1}); },
                 {"2.mid", "3.mid", "4.mid", "5.mid"}, 2, "4.mid"},
        EditCase{"RemoveAfter", 3, [](PlayList& l) { return l.RemoveEntries({5, 4}); },
                 {"1.mid", "2.mid", "3.mid"}, 3, "1.mid"},
        EditCase{"RemoveTheOneThatPlays", 3, [](PlayList& l) { return l.RemoveEntries({3}); },
                 {"1.mid", "2.mid", "4.mid", "5.mid"}, 0, "4.mid"},
        EditCase{"RemoveTheFirstWhileItPlays", 1, [](PlayList& l) { return l.RemoveEntries({1, 2}); },
                 {"3.mid", "4.mid", "5.mid"}, 0, "3.mid"},
        EditCase{"RemoveTheLastWhileItPlays", 5, [](PlayList& l) { return l.RemoveEntries({5}); },
                 {"1.mid", "2.mid", "3.mid", "4.mid"}, 0, "1.mid"},
        EditCase{"MoveTheOneThatPlaysToTheEnd", 2, [](PlayList& l) { return l.MoveEntries({2}, 6); },
                 {"1.mid", "3.mid", "4.mid", "5.mid", "2.mid"}, 5, "1.mid"},
        EditCase{"MoveOthersPastIt", 2, [](PlayList& l) { return l.MoveEntries({4, 5}, 1); },
                 {"4.mid", "5.mid", "1.mid", "2.mid", "3.mid"}, 4, "3.mid"},
        EditCase{"MoveOneFromBeforeToAfterIt", 3, [](PlayList& l) { return l.MoveEntries({1}, 5); },
                 {"2.mid", "3.mid", "4.mid", "1.mid", "5.mid"}, 2, "4.mid"},
        EditCase{"MoveInPlace", 3, [](PlayList& l) { return l.MoveEntries({3}, 3); },
                 {"1.mid", "2.mid", "3.mid", "4.mid", "5.mid"}, 3, "4.mid"}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(EditingTest, EditsOutsideTheListAreRefusedAndChangeNothing) {
    five(2);
    // Entries run from 1 to 5 and targets from 1 to 6. One bad number refuses the whole edit, so
    // {2, 6} must not take out 2.mid first, and a move that names an entry twice is refused too.
    const std::vector<std::function<bool(PlayList&)>> refused = {
        [](PlayList& l) { return l.RemoveEntries({}); },
        [](PlayList& l) { return l.RemoveEntries({0}); },
        [](PlayList& l) { return l.RemoveEntries({2, 6}); },
        [](PlayList& l) { return l.MoveEntries({1}, 0); },
        [](PlayList& l) { return l.MoveEntries({1}, 7); },
        [](PlayList& l) { return l.MoveEntries({6}, 1); },
        [](PlayList& l) { return l.MoveEntries({1, 1}, 4); },
    };
    // Compared again after all the refused edits, so a rebuild of the menu with the same entries
    // would fail the test too.
    const int rebuilds = menu.rebuilds;
    for (size_t i = 0; i < refused.size(); ++i) EXPECT_FALSE(refused[i](list())) << i;
    EXPECT_EQ(listed(), (std::vector<std::string>{"1.mid", "2.mid", "3.mid", "4.mid", "5.mid"}));
    EXPECT_EQ(list().PlayIndex(), 2);
    EXPECT_EQ(menu.rebuilds, rebuilds);
}

TEST_F(EditingTest, AfterTheSongThatPlaysWasRemovedItsNeighboursCanBeChosenAndNavigationGoesOn) {
    five(3);
    // From here no entry of the list is the song that plays, although the index still has a value.
    // The click that follows must load 2.mid and not be taken for a click on the current entry.
    ASSERT_TRUE(list().RemoveEntries({3}));
    list().FileListClick(1);  // 2.mid, which now stands where the index points
    EXPECT_EQ(view.fileName, "2.mid");
    EXPECT_EQ(menu.ticked, 2);
    // The list is now 1, 2, 4, 5 and 2.mid plays. Its removal brings 4.mid into second place, so
    // the step to the next entry must give entry 2 and not skip on to 5.mid.
    ASSERT_TRUE(list().RemoveEntries({2}));
    list().PlayNextEntry();
    EXPECT_EQ(view.fileName, "4.mid");
    EXPECT_EQ(menu.ticked, 2);
}

TEST_F(EditingTest, RemovingEveryEntryLeavesNoListAndTheSongStopsAtItsEnd) {
    five(2);
    ASSERT_TRUE(list().RemoveEntries({1, 2, 3, 4, 5}));
    EXPECT_EQ(list().PlayCount(), 0);
    EXPECT_EQ(menu.ticked, 0);
    // The step is tried on the empty list first. Then the time runs past the end of the song,
    // where the service call finds no successor and the player's stopped value reads -1.
    list().PlayNextEntry();
    run(10100);
    EXPECT_FALSE(player().ServiceOpenSmfProc());
    EXPECT_EQ(Load(player().state().stopped), -1);
}

}  // namespace
}  // namespace velmora::test
