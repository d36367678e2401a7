// The play-list window on the program: a list too long for the menu, the
// filter, double click, Delete, reordering, drops, and the window following
// the list as it changes.

#include "AppFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include "app/CtlWnd.h"
#include "app/ListWnd.h"
#include "display/MainWnd.h"
#include "playback/Player.h"
#include "playlist/PlayList.h"

namespace velmora::test {
namespace {

class ListWndTest : public ProgramTest {
protected:
    // Songs s1.mid .. s<n>.mid as one new list, the first playing.
    std::vector<std::string> songs(int n, const std::string& prefix = "s") {
        std::vector<std::string> paths;
        for (int k = 1; k <= n; ++k) paths.push_back(WriteFile(prefix + std::to_string(k) + ".mid", TinySong()));
        return paths;
    }
    void startWith(int n) {
        program().Start(songs(n));
        ASSERT_EQ(program().playList().PlayCount(), n);
    }
    std::vector<std::string> listed() {
        std::vector<std::string> names;
        for (const PlayListEntry& e : program().playList().Entries()) names.push_back(e.fileName);
        return names;
    }
    std::string playing() { return program().player().state().currentFile; }
    QAction* menuEntry(const char* name) { return program().ctlWnd().findChild<QAction*>(QString::fromLatin1(name)); }
};

TEST_F(ListWndTest, AListTooLongForTheMenuIsReachedThroughTheWindow) {
    startWith(700);
    CtlWnd& ctl = program().ctlWnd();
    ASSERT_EQ(ctl.testParts().FileList.size(), 700u);
    for (QAction* a : ctl.testParts().FileList) EXPECT_FALSE(a->isVisible());
    ASSERT_NE(menuEntry("LongFileList"), nullptr);
    EXPECT_TRUE(menuEntry("LongFileList")->isVisible());
    EXPECT_EQ(menuEntry("LongFileList")->text(), QStringLiteral("プレイリスト"));

    menuEntry("LongFileList")->trigger();
    ListWnd& w = program().listWnd();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Velmora - Play List"));
    ASSERT_EQ(w.rowCount(), 700);
    EXPECT_EQ(w.markedRow(), 0);
    EXPECT_EQ(w.rowText(699), QStringLiteral("700. s700.mid"));
    w.playRow(599);
    EXPECT_TRUE(playing().ends_with("s600.mid"));
    EXPECT_EQ(w.markedRow(), 599);
    EXPECT_EQ(program().playList().PlayIndex(), 600);

    // A short list again: the menu lists it.
    program().OpenPaths(songs(3, "t"));
    ASSERT_EQ(ctl.testParts().FileList.size(), 3u);
    for (QAction* a : ctl.testParts().FileList) EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(menuEntry("LongFileList")->isVisible());
    EXPECT_EQ(w.rowCount(), 3);
    EXPECT_EQ(w.markedRow(), 0);
}

TEST_F(ListWndTest, TheFileMenuAndCtrlLFromEitherWindowOpenIt) {
    startWith(2);
    ASSERT_NE(menuEntry("PlayListWindow"), nullptr);
    EXPECT_EQ(menuEntry("PlayListWindow")->text(), QStringLiteral("プレイリスト"));
    QWidget* main = &program().mainWnd();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main, 60000));
    QTest::keyClick(main, Qt::Key_L, Qt::ControlModifier);
    ListWnd& w = program().listWnd();
    ASSERT_TRUE(w.isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
    // The player's keys work there too.
    QTest::keyClick(w.entryList(), Qt::Key_Space);
    EXPECT_EQ(Load(program().player().state().stopped), -1);
}

TEST_F(ListWndTest, TheFilterShowsTheMatchingNamesAndDoubleClickAndEnterPlayTheChosenOne) {
    program().Start(std::vector<std::string>{WriteFile("Alpha.mid", TinySong()), WriteFile("beta.mid", TinySong()),
                                             WriteFile("alphabet.mid", TinySong())});
    ListWnd& w = program().showPlayListWindow();
    w.setFilter(QStringLiteral("ALPHA"));
    EXPECT_TRUE(w.rowShown(0));
    EXPECT_FALSE(w.rowShown(1));
    EXPECT_TRUE(w.rowShown(2));
    EXPECT_FALSE(w.entryList()->dragEnabled()) << "no reordering among some of the entries";

    QListWidget* list = w.entryList();
    list->doItemsLayout();  // the view lays its rows out anew once events run
    const QRect third = list->visualItemRect(list->item(2));
    // A double click as the window system sends it: a click, then the double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_FALSE(playing().ends_with("alphabet.mid")) << "a single click only chooses";
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_TRUE(playing().ends_with("alphabet.mid"));
    EXPECT_EQ(w.markedRow(), 2);

    w.setFilter(QString());
    EXPECT_TRUE(w.rowShown(1));
    EXPECT_TRUE(list->dragEnabled());
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(playing().ends_with("beta.mid"));
}

TEST_F(ListWndTest, DeleteRemovesTheChosenEntriesAndTheSongThatPlaysGoesOn) {
    startWith(5);
    program().playList().FileListClick(2);  // s3 plays
    ListWnd& w = program().showPlayListWindow();
    QListWidget* list = w.entryList();
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(listed(), (std::vector<std::string>{"s2.mid", "s4.mid", "s5.mid"}));
    EXPECT_EQ(w.rowCount(), 3);
    EXPECT_EQ(w.rowText(0), QStringLiteral("1. s2.mid"));
    EXPECT_EQ(w.markedRow(), -1) << "the song that plays is no longer in the list";
    EXPECT_TRUE(playing().ends_with("s3.mid"));
    EXPECT_EQ(program().ctlWnd().testParts().FileList.size(), 3u);

    program().playList().PlayNextEntry();
    EXPECT_TRUE(playing().ends_with("s4.mid"));
    EXPECT_EQ(w.markedRow(), 1);
}

TEST_F(ListWndTest, DraggedRowsMoveAndTheMarkGoesWithTheSongThatPlays) {
    startWith(4);
    ListWnd& w = program().showPlayListWindow();
    w.moveRows({0}, 4);  // s1, which plays, to the end
    EXPECT_EQ(listed(), (std::vector<std::string>{"s2.mid", "s3.mid", "s4.mid", "s1.mid"}));
    EXPECT_EQ(w.markedRow(), 3);
    EXPECT_EQ(w.rowText(3), QStringLiteral("▶ 4. s1.mid"));
    EXPECT_TRUE(w.entryList()->item(3)->isSelected());
    w.moveRows({2, 1}, 0);
    EXPECT_EQ(listed(), (std::vector<std::string>{"s3.mid", "s4.mid", "s2.mid", "s1.mid"}));
    EXPECT_EQ(program().playList().PlayIndex(), 4);
}

TEST_F(ListWndTest, FilesDroppedOnTheWindowJoinTheListWhateverTheOpenMode) {
    startWith(2);
    ASSERT_EQ(program().playList().OpenMode(), 0);
    ListWnd& w = program().showPlayListWindow();
    const int opens = service.opens[0];
    w.dropFiles(songs(2, "d"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"s1.mid", "s2.mid", "d1.mid", "d2.mid"}));
    EXPECT_EQ(w.rowCount(), 4);
    EXPECT_EQ(w.markedRow(), 0);
    EXPECT_TRUE(playing().ends_with("s1.mid")) << "the song that plays goes on";
    EXPECT_EQ(service.opens[0], opens);
}

TEST_F(ListWndTest, TheWindowFollowsTheListAtTheEndOfASongAndWhenGoingResident) {
    startWith(3);
    ListWnd& w = program().showPlayListWindow();
    timer.advance(2000);  // the song ends
    ASSERT_TRUE(program().player().ServiceOpenSmfProc());
    EXPECT_EQ(w.markedRow(), 1);
    program().ctlWnd().close();  // resident: the list is dropped
    ASSERT_TRUE(program().residentHidden());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.rowCount(), 0);
}

}  // namespace
}  // namespace velmora::test
