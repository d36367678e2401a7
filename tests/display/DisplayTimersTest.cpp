/*
 * Drives the main window's timer methods by hand and checks what each tick changes in the tables,
 * the lamps, the fields and the timers themselves. A tick reads the tables, updates the widgets
 * and, while the display is halted, switches its own timer off. Further tests cover the tab pages
 * and the coupling that hides and shows the main window with the control window.
 */
#include "DisplayFixture.h"

#include "display/KeyboardPage.h"
#include "display/LevelBar.h"
#include "display/PartSwitchLamp.h"
#include "display/WindowCoupling.h"

#include <QLabel>

namespace velmora::test {
namespace {

using DisplayTimers = DisplayFixture;

TEST_F(DisplayTimers, IdleMetersFallOneStepPerTickAndHeldOnesStay) {
    Store(state->meterLevel[1], 3);
    Store(state->meterLevel[2], 3);
    Store(state->activeNotes[2], 1);
    // Five ticks are more than the level of 3 needs, so this also checks that the fall stops at 0.
    // Channel 2 has an active note and keeps its level.
    for (int tick = 0; tick < 5; ++tick) main->MeterIntervalTick();
    EXPECT_EQ(Load(state->meterLevel[1]), 0);
    EXPECT_EQ(Load(state->meterLevel[2]), 3);
}

TEST_F(DisplayTimers, LampLightsForOneTickAndStaysLitWhileNotesKeepComing) {
    PartSwitchLamp* lamp = keys().PartSwOn[0];
    state->noteFlash[1].store(-1);
    // The tick clears the flash flag and lights the lamp. A tick that finds the flag clear turns
    // the lamp off, so a note lights it for one interval unless another note arrives in time.
    main->FlashTick();
    EXPECT_TRUE(lamp->lit());
    EXPECT_EQ(state->noteFlash[1].load(), 0);
    state->noteFlash[1].store(-1);  // another note-on before the next tick
    main->FlashTick();
    EXPECT_TRUE(lamp->lit());
    main->FlashTick();
    EXPECT_FALSE(lamp->lit());
}

TEST_F(DisplayTimers, HaltSwitchesEveryTimerOffButTheCpuMeter) {
    // The timers have to run first, or finding them inactive below would prove nothing.
    main->startDisplayTimers();
    main->setDisplayHalt(true);
    // The halt takes effect in the ticks: each of these five stops its own timer when it is
    // called.
    main->DrawIntervalTick();
    main->MeterIntervalTick();
    main->FlashTick();
    main->CtlSetTick();
    main->CTLSet2Tick();
    for (QTimer* t : {main->testParts().DrawInterval, main->testParts().MeterInterval, main->testParts().Flash, main->testParts().CtlSet, main->testParts().CTLSet2})
        EXPECT_FALSE(t->isActive());
    main->setCpuUsageSource([] { return 55; });
    main->CTLSet3Tick();
    EXPECT_TRUE(main->testParts().CTLSet3->isActive());
    // 55 is shown as 50, because the field rounds down to tens.
    EXPECT_EQ(keys().CPULoadCap->text(), QStringLiteral("50%"));
    // The CPU timer is still running after the halt and is stopped here.
    main->stopDisplayTimers();
}

TEST_F(DisplayTimers, CpuFieldShowsTensAndItsBar) {
    main->setCpuUsageSource([] { return 37; });
    main->ShowCpuLoad();
    EXPECT_EQ(keys().CPULoadCap->text(), QStringLiteral("30%"));
    EXPECT_EQ(keys().CPULoadPic->barWidth(), 19);
    main->setCpuUsageSource([] { return 9; });
    main->ShowCpuLoad();
    EXPECT_EQ(keys().CPULoadCap->text(), QStringLiteral("0%"));
    EXPECT_EQ(keys().CPULoadPic->barWidth(), 0);
}

TEST_F(DisplayTimers, SliderWorkRunsOnlyWhenAllowed) {
    int runs = 0;
    bool allowed = false;
    // The first function is asked on each tick, not just once, so changing the flag between two
    // ticks is enough to let the work run.
    main->setCtlSetWork([&] { return allowed; }, [&] { ++runs; });
    main->CtlSetTick();
    allowed = true;
    main->CtlSetTick();
    EXPECT_EQ(runs, 1);
}

TEST_F(DisplayTimers, EngineRequestsStartTheOneShotTimer) {
    int served = 0;
    main->setOpenSmfProcService([&] { ++served; });
    main->DrawIntervalTick();
    EXPECT_FALSE(main->testParts().OpenSMFProc->isActive());
    // The request arrives through the table, and the next drawing tick turns it into a started
    // timer. The service itself runs only in that timer's own tick.
    Store(panel->startNextRequest, 1);
    main->DrawIntervalTick();
    EXPECT_TRUE(main->testParts().OpenSMFProc->isActive());
    main->testParts().OpenSMFProc->stop();
    main->OpenSMFProcTick();
    EXPECT_EQ(served, 1);
}

TEST_F(DisplayTimers, PagesPutIntoTheTabsShowWithTheirTab) {
    auto* document = new QWidget;
    auto* effect = new QWidget;
    effect->setGeometry(30, 40, 100, 50);
    main->putDocumentPage(document);
    main->putEffectPage(effect);
    // A widget counts as visible only when its window is shown too, so the visibility checks need
    // this call.
    main->show();
    EXPECT_EQ(document->geometry(), main->testParts().DocBasePic->rect());  // fills its tab
    EXPECT_EQ(effect->geometry(), QRect(0, 0, 100, 50));                    // top left, own size
    EXPECT_FALSE(document->isVisible());
    // Page 1 is the document tab, page 2 the effect tab. Before any switch neither of them shows.
    main->PageSwitch(1);
    EXPECT_TRUE(document->isVisible());
    EXPECT_FALSE(effect->isVisible());
    main->PageSwitch(2);
    EXPECT_TRUE(effect->isVisible());
    EXPECT_FALSE(document->isVisible());
}

TEST_F(DisplayTimers, TabsAndTheirCaptionsSwitchPages) {
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Velmora - Main Window"));
    main->show();
    EXPECT_FALSE(main->testParts().EffectBasePic->isVisible());
    main->PageSwitch(2);
    EXPECT_TRUE(main->testParts().EffectBasePic->isVisible());
    EXPECT_FALSE(main->testParts().DocBasePic->isVisible());
    // The caption of the chosen tab is white and the others are grey.
    EXPECT_EQ(main->testParts().MainWndMenuCap[2]->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_EQ(main->testParts().MainWndMenuCap[0]->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    // The caption lets the press reach its tab.
    EXPECT_TRUE(main->testParts().MainWndMenuCap[1]->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Emitting the tab's signal stands for a mouse press and must lead to the same result as
    // PageSwitch(1).
    emit main->testParts().MainWndMenu[1]->pressed(Qt::LeftButton, QPoint(5, 5));
    EXPECT_TRUE(main->testParts().DocBasePic->isVisible());
    EXPECT_FALSE(main->testParts().EffectBasePic->isVisible());

    // The keyboard keeps drawing underneath.
    state->noteMatrix[1][0].store(-1);
    main->DrawIntervalTick();
    // This pixel is the top left corner of the mark for note 0 on channel 1. It turns blue
    // although the document tab is in front.
    EXPECT_EQ(main->testParts().KeyBoradWnd->image().pixel(199, 25) & 0xFFFFFF, 0x0000FFu);
    main->hide();
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

TEST(WindowCoupling, MinimisingTheControlWindowHidesTheMainWindowAndRestoringDocksIt) {
    EnsureQtApp();
    QWidget ctl;
    QWidget mainWindow;
    ctl.setGeometry(100, 50, 300, 120);
    bool docked = true;
    // The coupling asks this function whether the windows are docked, so the answer can change
    // while it exists.
    WindowCoupling coupling(&ctl, &mainWindow, [&] { return docked; });
    ctl.show();
    mainWindow.show();
    ctl.setWindowState(Qt::WindowMinimized);
    // The test reports each change of window state by hand. Setting the state alone is not relied
    // on to reach the coupling.
    coupling.ControlWindowStateChanged();
    EXPECT_FALSE(mainWindow.isVisible());
    EXPECT_TRUE(coupling.ctlMinimised());
    ctl.setWindowState(Qt::WindowNoState);
    coupling.ControlWindowStateChanged();
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_FALSE(coupling.ctlMinimised());
    const QRect frame = ctl.frameGeometry();
    // Top plus height is the first row below the frame; QRect::bottom() would give one row less.
    EXPECT_EQ(mainWindow.pos(), QPoint(frame.left(), frame.top() + frame.height()));

    // Once the final exit has begun the main window stays hidden.
    ctl.setWindowState(Qt::WindowMinimized);
    coupling.ControlWindowStateChanged();
    // Closing is set while the main window is hidden, so the restore that follows must not bring
    // it back.
    coupling.setClosing(true);
    ctl.setWindowState(Qt::WindowNoState);
    coupling.ControlWindowStateChanged();
    EXPECT_FALSE(mainWindow.isVisible());
}

}  // namespace
}  // namespace velmora::test
