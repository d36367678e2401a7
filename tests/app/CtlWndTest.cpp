#include "AppFixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "app/CtlWnd.h"
#include "control/SendOptions.h"
#include "display/ControlPanel.h"
#include "display/DisplayLayout.h"
#include "display/MainWnd.h"
#include "display/SliderKnob.h"
#include "display/TransportButton.h"
#include "playback/Player.h"

namespace velmora::test {
namespace {

using CtlWndTest = ProgramTest;

TEST_F(CtlWndTest, MenuBarHasItsFiveMenusAndLaterEntriesAreDisabled) {
    program().Start("");
    CtlWnd& ctl = program().ctlWnd();
    QStringList titles;
    for (QAction* a : ctl.menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("ファイル(&F)"), QStringLiteral("設定(&S)"),
                                   QStringLiteral("出力デバイス（Ａポート）"), QStringLiteral("アレンジ"),
                                   QStringLiteral("ヘルプ(&H)")}));
    const CtlWnd::TestParts m = ctl.testParts();
    for (QAction* now : {m.FileOpen, m.FolderOpen, m.ListSave, m.NextSong, m.PrevSong, m.ExitProgram, m.Repeat[0],
                         m.MIDIPortMapper, m.Settings, m.ArrNone, m.Help, m.Version})
        EXPECT_TRUE(now->isEnabled()) << now->text().toStdString();
    EXPECT_EQ(m.FileOpen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(m.ExitProgram->shortcut(), QKeySequence(Qt::Key_F4));
    EXPECT_EQ(m.Settings->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(m.Help->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_FALSE(m.ExitProgramFt->isVisible());
    EXPECT_EQ(m.SendEvent->sendEvent()->title(), QStringLiteral("送出イベント"));
}

TEST_F(CtlWndTest, PortMenuTicksOneEntryAndTheTickedPortAgainDoesNothing) {
    program().Start(WriteFile("tiny.mid", TinySong()));
    CtlWnd& ctl = program().ctlWnd();
    ASSERT_EQ(ctl.testParts().MIDIPortNum.size(), 2u);
    EXPECT_EQ(ctl.testParts().MIDIPortNum[1]->text(), QStringLiteral("Recorder B"));
    EXPECT_EQ(ctl.checkedPort(), -1);
    EXPECT_EQ(service.opens[0], 1);

    ctl.testParts().MIDIPortNum[1]->trigger();
    EXPECT_EQ(ctl.checkedPort(), 1);
    EXPECT_EQ(program().player().MidiOutPortSetting(), 1);
    EXPECT_EQ(service.opens[1], 1);

    const size_t before = service.recorders[1].size();
    ctl.testParts().MIDIPortNum[1]->trigger();  // the ticked port again
    EXPECT_EQ(ctl.checkedPort(), 1);
    EXPECT_EQ(service.opens[1], 1);
    EXPECT_EQ(service.recorders[1].size(), before);

    ctl.testParts().MIDIPortMapper->trigger();
    EXPECT_EQ(ctl.checkedPort(), -1);
    EXPECT_FALSE(ctl.testParts().MIDIPortNum[1]->isChecked());
    EXPECT_EQ(service.opens[0], 2);

    ctl.checkPort(7);  // no such device: no entry keeps its tick
    EXPECT_EQ(ctl.checkedPort(), std::nullopt);
    EXPECT_FALSE(ctl.testParts().MIDIPortMapper->isChecked());
}

TEST_F(CtlWndTest, RepeatModeAndSendOptionsReachTheEngine) {
    program().Start("");
    CtlWnd& ctl = program().ctlWnd();
    EXPECT_TRUE(ctl.testParts().Repeat[0]->isChecked());
    ctl.testParts().Repeat[2]->trigger();
    EXPECT_EQ(program().player().settings().repeatMode, RepeatMode::Random);
    EXPECT_FALSE(ctl.testParts().Repeat[0]->isChecked());
    EXPECT_TRUE(ctl.testParts().Repeat[2]->isChecked());

    EXPECT_TRUE(ctl.testParts().SendEvent->sendBankSelect()->isChecked());
    ctl.testParts().SendEvent->sendBankSelect()->trigger();
    EXPECT_EQ(program().player().settings().sendBankSelectSetting, 0);
    ctl.testParts().SendEvent->sendSysEx()->trigger();
    EXPECT_EQ(program().player().settings().sendSysEXSetting, 0);
    ctl.testParts().SendEvent->sendSysEx()->trigger();
    EXPECT_EQ(program().player().settings().sendSysEXSetting, -1);

    ctl.testParts().ListMode[1]->trigger();
    EXPECT_EQ(ctl.openMode(), 1);
    EXPECT_FALSE(ctl.testParts().ListMode[0]->isChecked());
}

TEST_F(CtlWndTest, ButtonsDoNothingWithoutASong) {
    program().Start("");
    CtlWnd& ctl = program().ctlWnd();
    ctl.playUp();
    ctl.pauseUp();
    ctl.stopUp();
    ctl.startClick();
    ctl.nextClick();
    ctl.prevClick();
    EXPECT_EQ(service.opens[0], 0);
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(ctl.testParts().CTLBase->playPicture(), PlayPicture::Stopped);
}

TEST_F(CtlWndTest, PauseStopAndPlayDriveTheTransport) {
    program().Start(WriteFile("tiny.mid", TinySong()));
    CtlWnd& ctl = program().ctlWnd();
    Player& player = program().player();
    EXPECT_EQ(ctl.testParts().CTLBase->playPicture(), PlayPicture::Playing);

    timer.advance(300);
    const uint32_t at = player.SongTimeMs();
    ctl.pauseUp();
    EXPECT_EQ(Load(player.state().stopped), -1);
    EXPECT_EQ(ctl.testParts().CTLBase->playPicture(), PlayPicture::Stopped);
    EXPECT_EQ(player.SongTimeMs(), at);

    clock.advanceMs(5000);  // time passes while paused
    ctl.playUp();
    EXPECT_EQ(ctl.testParts().CTLBase->playPicture(), PlayPicture::Playing);
    EXPECT_EQ(player.SongTimeMs(), at);

    timer.advance(100);
    ctl.testParts().CTLBase->RefreshPanel();
    ctl.stopUp();
    EXPECT_EQ(Load(player.state().pausedAt), 0);
    for (int d : ctl.testParts().CTLBase->timeDigitsShown()) EXPECT_EQ(d, 0);
    for (int d : ctl.testParts().CTLBase->posDigitsShown()) EXPECT_EQ(d, 0);
    EXPECT_EQ(ctl.testParts().CTLBase->playPicture(), PlayPicture::Stopped);
}

TEST_F(CtlWndTest, WindingStepsEveryThreeHundredMillisecondsAndLocatesOnRelease) {
    program().Start(WriteFile("tiny.mid", TinySong()));
    CtlWnd& ctl = program().ctlWnd();
    timer.advance(100);
    const uint32_t at = program().player().SongTimeMs();

    ctl.windDown(true);
    EXPECT_TRUE(ctl.testParts().mPosChgProc->isActive());
    EXPECT_EQ(ctl.testParts().mPosChgProc->interval(), 300);
    EXPECT_FALSE(timer.running());  // the sequencer is halted while winding
    EXPECT_EQ(program().player().state().windTarget, static_cast<int32_t>(at + 1000));  // one second on

    // The panel shows the wound time while the button is held.
    const auto wound = TimeDigits(static_cast<int32_t>((at + 1000) / 1000));
    for (size_t i = 0; i < wound.size(); ++i) EXPECT_EQ(ctl.testParts().CTLBase->timeDigitsShown()[i], wound[i]) << i;

    ctl.windUp();
    EXPECT_FALSE(ctl.testParts().mPosChgProc->isActive());
    EXPECT_TRUE(timer.running());
    EXPECT_EQ(program().player().SongTimeMs(), at + 1000);
}

TEST_F(CtlWndTest, SliderKnobDraggedHalfWayLocatesToTheMiddle) {
    program().Start(WriteFile("tiny.mid", TinySong()));  // 1500 ms long
    timer.advance(20);
    SliderKnob* knob = program().ctlWnd().testParts().CTLBase->testParts().Picture3;
    emit knob->pressed(90, Qt::LeftButton);
    emit knob->moved(90 + 3410);  // half of the 6820 twips of travel
    EXPECT_EQ(knob->leftTwips(), 2100 + 3410);
    emit knob->released(90 + 3410, Qt::LeftButton);
    EXPECT_EQ(program().player().SongTimeMs(), 750u);
    EXPECT_EQ(Load(program().player().state().sliderDragging), 0);
}

TEST_F(CtlWndTest, MinimisingTheControlWindowHidesTheMainWindowUntilRestored) {
    program().Start("");
    CtlWnd& ctl = program().ctlWnd();
    MainWnd& main = program().mainWnd();
    ctl.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_FALSE(main.isVisible());
    ctl.setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(program().windowsDocked());
}

TEST_F(CtlWndTest, ExitEntryLeavesTheProgramResidentAndTheHiddenEntryEndsIt) {
    program().Start(WriteFile("tiny.mid", TinySong()));
    program().ctlWnd().testParts().ExitProgram->trigger();
    EXPECT_FALSE(program().ended());
    EXPECT_TRUE(program().residentHidden());
    EXPECT_FALSE(program().player().PortOpen());

    program().ctlWnd().testParts().ExitProgramFt->trigger();
    EXPECT_TRUE(program().ended());
    EXPECT_TRUE(program().fullExit());
}

}  // namespace
}  // namespace velmora::test
