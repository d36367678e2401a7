// Docking by the 20-pixel rule and the main window's fold, on the offscreen
// platform (no window frames: a frame is the window itself).

#include "tests/app/AppFixture.h"

#include "app/CtlWnd.h"
#include "display/MainWnd.h"
#include "display/PanelGeometry.h"
#include "display/WindowCoupling.h"

#include <QMouseEvent>

namespace velmora::test {
namespace {

class WindowCouplingTest : public ProgramTest {
protected:
    // The tests take docked windows as their starting point. Should the assertion fail here,
    // GoogleTest skips the test body, so no test runs from an undocked start.
    void SetUp() override {
        program().Start("");
        QCoreApplication::processEvents();
        ASSERT_TRUE(program().coupling().docked());
    }
    // Adds the height to the top because QRect::bottom() is top + height - 1, one pixel short of
    // the row below the window. It is worked out anew on each call, so after moveCtl it gives the
    // new place.
    QPoint dockedPlace() {
        const QRect c = program().ctlWnd().frameGeometry();
        return {c.left(), c.top() + c.height()};
    }
    // The position is a request that the coupling may replace; events are processed before
    // returning so that checks see where the window ended up.
    void moveMain(QPoint p) {
        program().mainWnd().move(p);
        QCoreApplication::processEvents();
    }
    void moveCtl(QPoint p) {
        program().ctlWnd().move(p);
        QCoreApplication::processEvents();
    }
};

TEST_F(WindowCouplingTest, MainWindowSnapsWithin19PixelsAndStaysAt20) {
    moveMain(dockedPlace() + QPoint(19, -19));
    EXPECT_EQ(program().mainWnd().pos(), dockedPlace());
    EXPECT_TRUE(program().coupling().docked());

    // One axis at 20 is enough to stay undocked, even with the other exactly in line. The last
    // move below tries the same on the vertical axis.
    const QPoint away = dockedPlace() + QPoint(20, 0);
    moveMain(away);
    EXPECT_EQ(program().mainWnd().pos(), away);
    EXPECT_FALSE(program().coupling().docked());
    EXPECT_FALSE(program().windowsDocked());
    moveMain(dockedPlace() + QPoint(0, 20));
    EXPECT_FALSE(program().coupling().docked());
}

TEST_F(WindowCouplingTest, DockedMainWindowFollowsTheControlWindowAndANearControlWindowDocks) {
    moveCtl(QPoint(100, 80));
    EXPECT_EQ(program().mainWnd().pos(), dockedPlace());

    // Undocked, far apart: each moves alone.
    moveMain(QPoint(600, 500));
    moveCtl(QPoint(50, 40));
    EXPECT_EQ(program().mainWnd().pos(), QPoint(600, 500));
    EXPECT_FALSE(program().coupling().docked());

    // The control window brought near the main window's top goes to it.
    const int ctlHeight = program().ctlWnd().frameGeometry().height();
    // The docked place for the control window is (600, 500 - ctlHeight). This move misses it by 10
    // across and 15 up, both under 20, so the moved window snaps and the main window stays.
    moveCtl(QPoint(600 + 10, 500 - ctlHeight - 15));
    EXPECT_EQ(program().ctlWnd().pos(), QPoint(600, 500 - ctlHeight));
    EXPECT_EQ(program().mainWnd().pos(), QPoint(600, 500));
    EXPECT_TRUE(program().coupling().docked());
    EXPECT_TRUE(program().windowsDocked());
}

TEST_F(WindowCouplingTest, DoubleClickOnTheTabRowFoldsAndUnfolds) {
    MainWnd& main = program().mainWnd();
    const int full = main.height();
    auto doubleClick = [&](int y) {
        // Sent straight to the window and handled before sendEvent returns, so the height can be
        // checked at once.
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(300, y), main.mapToGlobal(QPointF(300, y)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&main, &e);
    };
    doubleClick(100);  // on a page: nothing
    EXPECT_EQ(main.height(), full);
    doubleClick(5);
    EXPECT_EQ(main.height(), geometry::kTabHeight);
    EXPECT_FALSE(program().coupling().mainExpanded());
    doubleClick(5);
    EXPECT_EQ(main.height(), full);
    EXPECT_TRUE(program().coupling().mainExpanded());
}

}  // namespace
}  // namespace velmora::test
