// The WRD window in the program, with the real dswrd.so and the synthetic
// script beside a song: the picture, full screen, hiding, and the WRD button.

#include "app/CtlWnd.h"
#include "playback/Player.h"
#include "tests/app/AppFixture.h"
#include "wrd/WrdButton.h"
#include "wrd/WrdWnd.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <fstream>

namespace velmora::test {
namespace {

// Read in binary so the bytes reach the program unchanged. If the file cannot be opened the result
// is empty and nothing is reported here; the picture checks fail later instead.
std::vector<uint8_t> SyntheticScript() {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/tests/fixtures/wrd/synthetic-test.sry", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the whole program with the real plugin. The window's own timer is not waited for: tickAt()
// moves the song's time and then makes the binding's tick by hand, so each picture belongs to a
// known position.
class WrdWndTest : public ProgramTest {
protected:
    WrdWndTest() { pluginFolders = PluginFolders{VELMORA_PLUGIN_DIR, ""}; }
    // The song and its script; the song starts playing.
    void playWithScript() {
        const std::string song = WriteFile("S.mid", TinySong());
        // The script has to be on disk before PlayPath(), since it is looked for when the song
        // starts. The lower-case s also makes the lookup match without regard to case.
        WriteFile("s.SRY", SyntheticScript());
        program().Start("");
        ASSERT_TRUE(program().PlayPath(song));
    }
    // Grabs the window as it would be painted; the mask drops the alpha byte so the value compares
    // with a plain 0xRRGGBB.
    QRgb shownAt(int x, int y) { return wnd().grab().toImage().pixel(x, y) & 0xFFFFFFu; }
    WrdWnd& wnd() { return program().wrdWnd(); }
    void tickAt(uint32_t ms) {
        timer.advance(ms);
        program().wrdBinding().WRDProc();
    }
    void doubleClick() {
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        // sendEvent() handles the event before it returns, so the window's state can be checked at
        // once.
        QApplication::sendEvent(&wnd(), &e);
    }
};

TEST_F(WrdWndTest, ShowsTheScriptsPictureInStepWithTheSong) {
    playWithScript();
    EXPECT_TRUE(wnd().isVisible());
    EXPECT_EQ(wnd().windowTitle(), "Velmora - WRD Window");
    EXPECT_EQ(wnd().size(), QSize(640, 480));
    // In the window WRDProc is the timer, while in the binding it is the method that makes one
    // tick.
    EXPECT_TRUE(wnd().WRDProc->isActive());
    EXPECT_EQ(wnd().WRDProc->interval(), 50);
    tickAt(50);
    EXPECT_EQ(shownAt(20, 20), 0xFF0000u);
    EXPECT_EQ(shownAt(5, 5), 0u);
    // Together with the first 50 ms the song is at 550 ms, past the change of colour at 500 ms.
    tickAt(500);  // one quarter at 120 beats a minute
    EXPECT_EQ(shownAt(20, 20), 0x00FF00u);
    // Stop: the script is back at its start.
    program().ctlWnd().stopUp();
    // No tick is made after the stop, so the stop itself must bring the first picture back.
    EXPECT_EQ(shownAt(20, 20), 0xFF0000u);
}

TEST_F(WrdWndTest, DoubleClickFillsTheScreenAndEscReturns) {
    playWithScript();
    tickAt(50);
    doubleClick();
    EXPECT_TRUE(wnd().wrdFullScreen());
    EXPECT_TRUE(wnd().isFullScreen());
    EXPECT_EQ(wnd().cursor().shape(), Qt::BlankCursor);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&wnd(), &esc);
    EXPECT_FALSE(wnd().wrdFullScreen());
    EXPECT_EQ(wnd().size(), QSize(640, 480));
    // The second round leaves by double click instead of Esc, as the same gesture works both ways.
    doubleClick();
    EXPECT_TRUE(wnd().wrdFullScreen());
    doubleClick();
    EXPECT_FALSE(wnd().wrdFullScreen());
}

TEST(WrdPicture, ScaledToFillWithItsAspectAndBlackAround) {
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 0));
    // One blue pixel in the last corner shows whether the right and bottom edges survive the
    // scaling.
    picture.setPixel(639, 479, qRgb(0, 0, 255));
    QImage screen(1920, 1080, QImage::Format_RGB32);
    // Neither black nor red, so the black checked at the sides must have been painted and was not
    // just left there.
    screen.fill(QColor(9, 9, 9));
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&screen);
        PaintWrdPicture(p, screen.rect(), picture);
    }
    // 1440 x 1080 in the middle, 240 black columns each side.
    EXPECT_EQ(screen.pixel(239, 540) & 0xFFFFFFu, 0u);
    // The scale is the smaller of 1920 / 640 = 3 and 1080 / 480 = 2.25, which gives 1440 x 1080.
    // The picture therefore fills columns 240 to 1679, and the checks sit on both sides of each
    // edge.
    EXPECT_EQ(screen.pixel(240, 0) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(screen.pixel(1679, 0) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(screen.pixel(1680, 540) & 0xFFFFFFu, 0u);
    EXPECT_EQ(screen.pixel(1679, 1079) & 0xFFFFFFu, 0x0000FFu);  // the last pixel, scaled
    EXPECT_EQ(screen.pixel(0, 0) & 0xFFFFFFu, 0u);
}

TEST_F(WrdWndTest, ClosingOnlyHidesAndTheButtonBringsItBack) {
    playWithScript();
    // Sets the active flag first, so the check after closing shows that it was cleared.
    program().wrdBinding().windowActivated();
    wnd().close();
    EXPECT_FALSE(wnd().isVisible());
    EXPECT_FALSE(program().wrdBinding().wrdWindowActive());
    EXPECT_TRUE(wnd().WRDProc->isActive());  // the script keeps running
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    // The release goes to the button widget itself, which also tests that the button is connected
    // to the binding.
    QApplication::sendEvent(program().ctlWnd().testParts().CMD_WRD, &up);
    EXPECT_TRUE(wnd().isVisible());
    EXPECT_TRUE(messages.infos.empty());
    EXPECT_EQ(program().ctlWnd().testParts().CMD_WRD->toolTip(), "WRD/SherryWRD表示");
}

TEST_F(WrdWndTest, TheButtonWithoutAScriptSaysSo) {
    const std::string song = WriteFile("T.mid", TinySong());
    program().Start("");
    ASSERT_TRUE(program().PlayPath(song));
    EXPECT_FALSE(wnd().isVisible());
    EXPECT_FALSE(wnd().WRDProc->isActive());
    // Calls the button's handler directly; the exact message must come once and the window must
    // stay hidden.
    program().ctlWnd().wrdUp();
    EXPECT_EQ(messages.infos, (std::vector<std::string>{"SherryWRDファイルがありません"}));
    EXPECT_FALSE(wnd().isVisible());
}

TEST_F(WrdWndTest, ActivatingTheControlWindowAfterTheWrdWindowPairsTheTwo) {
    playWithScript();
    WrdBinding& b = program().wrdBinding();
    b.windowActivated();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&program().ctlWnd(), &activate);
    // The control window's activation uses up the flag, so raising the pair cannot set off another
    // round.
    EXPECT_FALSE(b.wrdWindowActive());  // done once; the next activation is plain
    // Without a script nothing is paired.
    program().player().ClearSong();
    b.windowActivated();
    QApplication::sendEvent(&program().ctlWnd(), &activate);
    // With no song the activation leaves the flag as it was, which shows that the pairing was
    // skipped.
    EXPECT_TRUE(b.wrdWindowActive());
}

TEST_F(WrdWndTest, ResidentModeClosesTheEngineAndTheReturnAttachesIt) {
    playWithScript();
    // Without a handle to begin with, the check after closing would prove nothing.
    ASSERT_TRUE(program().wrdBinding().hasHandle());
    program().ctlWnd().close();  // the program stays resident
    EXPECT_FALSE(wnd().isVisible());
    EXPECT_FALSE(program().wrdBinding().hasHandle());
    // The hand-over brings the resident program back, and the engine is attached again without a
    // new song being started.
    program().HandOver({});
    EXPECT_TRUE(program().wrdBinding().hasHandle());
}

TEST_F(WrdWndTest, TheExitClosesTheEngine) {
    playWithScript();
    program().EndProgram();
    EXPECT_FALSE(wnd().isVisible());
    EXPECT_FALSE(program().wrdBinding().hasHandle());
    // The timer must stop together with the engine, or a later tick would run with no handle.
    EXPECT_FALSE(wnd().WRDProc->isActive());
}

}  // namespace
}  // namespace velmora::test
