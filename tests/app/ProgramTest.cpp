#include "AppFixture.h"

#include <QLabel>

#include "app/CtlWnd.h"
#include "control/EffectPage.h"
#include "control/InstrumentMenu.h"
#include "control/InstrumentName.h"
#include "display/Artwork.h"
#include "display/ControlPanel.h"
#include "display/PictureBox.h"
#include "display/InstrumentLabel.h"
#include "display/KeyboardPage.h"
#include "display/MainWnd.h"
#include "display/TransportButton.h"
#include "playback/Player.h"
#include "playlist/PlayList.h"

#include <QAction>
#include <QMenu>
#include <QCloseEvent>

// QEvent's hook for making an event spontaneous, as Qt's own test library
// uses it: the only way to send an event as if the window system sent it.
class QSpontaneKeyEvent {
public:
    static void setSpontaneous(QEvent* event) { event->setSpontaneous(); }
};

namespace velmora::test {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::ElementsAre;

QColor LabelColour(MainWnd& w, int index) {
    return w.testParts().KeyBoradWnd->testParts().InstLabels[static_cast<size_t>(index)]->palette().color(QPalette::WindowText);
}

TEST_F(ProgramTest, StartShowsBothWindowsDockedAndPlaysTheSong) {
    const std::string song = WriteFile("tiny.mid", TinySong());
    program().Start(song);

    CtlWnd& ctl = program().ctlWnd();
    MainWnd& main = program().mainWnd();
    EXPECT_EQ(ctl.windowTitle(), QStringLiteral("Velmora"));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Velmora - Main Window"));
    EXPECT_TRUE(ctl.isVisible());
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(program().windowsDocked());
    EXPECT_TRUE(messages.shown.empty());

    timer.advance(20);
    const auto sent = ShortMessages(service.recorders[0]);
    EXPECT_NE(std::find(sent.begin(), sent.end(), Bytes{0x90, 60, 100}), sent.end());
    EXPECT_EQ(ctl.testParts().CTLBase->title(), QStringLiteral("Tiny"));
    EXPECT_EQ(ctl.testParts().CTLBase->fileName(), QStringLiteral("tiny.mid"));
    EXPECT_EQ(ctl.testParts().CTLBase->format(), QStringLiteral("SMF Format 0"));

    main.DrawIntervalTick();
    EXPECT_EQ(main.testParts().KeyBoradWnd->testParts().InstLabels[0]->text(), QStringLiteral("1:A.Grand Piano"));
    EXPECT_EQ(main.testParts().KeyBoradWnd->testParts().InstLabels[9]->text(), QStringLiteral("DrumSet"));
    // Every name fits its strip whole.
    InstrumentLabel& label = *main.testParts().KeyBoradWnd->testParts().InstLabels[1];
    for (int program = 0; program < 128; ++program) {
        const QString name = QString::fromStdString(InstrumentName(program));
        label.setInstrumentName(name);
        EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(name) + label.indent(), label.contentsRect().width())
            << name.toStdString();
    }

    // The song is a list of one entry: at its end it starts again.
    timer.advance(1600);
    EXPECT_EQ(Load(program().player().state().stopped), 0);
}

// The main window has no close box; a close request from the window
// manager (a spontaneous close event, as a frame's close button sends it)
// is refused, while the program may still close it itself.
TEST_F(ProgramTest, TheMainWindowRefusesTheWindowManagersCloseRequest) {
    program().Start("");
    MainWnd& main = program().mainWnd();
    ASSERT_TRUE(main.isVisible());
    EXPECT_FALSE(main.windowFlags() & Qt::WindowCloseButtonHint);
    QCloseEvent fromWindowManager;
    QSpontaneKeyEvent::setSpontaneous(&fromWindowManager);
    QCoreApplication::instance()->notify(&main, &fromWindowManager);  // as delivered, spontaneous kept
    EXPECT_FALSE(fromWindowManager.isAccepted());
    EXPECT_TRUE(main.isVisible());
    main.close();
    EXPECT_FALSE(main.isVisible());
}

TEST_F(ProgramTest, MissingSongIsReportedAndNothingPlays) {
    program().Start("/nonexistent/velmora/none.mid");
    ASSERT_EQ(messages.shown.size(), 1u);
    // The command line is opened as any path is: checked before it is listed.
    EXPECT_EQ(messages.shown[0], "none.mid\nファイルが見つかりません");
    EXPECT_EQ(program().playList().PlayCount(), 0);
    EXPECT_EQ(service.opens[0], 0);
}

TEST_F(ProgramTest, MutingReleasesSoundingNotesInAscendingOrderAndGreysTheLabel) {
    program().Start(WriteFile("tiny.mid", TinySong()));
    timer.advance(20);
    service.recorders[0].clear();

    MainWnd& main = program().mainWnd();
    emit main.partSwitchPressed(3, Qt::LeftButton);  // the lamp of channel 4
    EXPECT_THAT(ShortMessages(service.recorders[0]),
                ElementsAre(Bytes{0x93, 40, 0}, Bytes{0x93, 55, 0}, Bytes{0x93, 72, 0}));
    EXPECT_EQ(LabelColour(main, 3), palette::kMutedCaption);
    EXPECT_EQ(Load(program().player().channels().activeNotes[4]), 0);

    program().SyncLiveLabels();
    EXPECT_EQ(LabelColour(main, 3), palette::kMutedCaption);

    // A new song clears every mute, and the label follows.
    program().PlayPath(WriteFile("again.mid", TinySong()));
    program().SyncLiveLabels();
    EXPECT_EQ(LabelColour(main, 3), QColor(0, 0, 0));
}

TEST_F(ProgramTest, SoloWithTheRightButtonLeavesOneChannelSounding) {
    program().Start(WriteFile("tiny.mid", TinySong()));
    timer.advance(20);
    service.recorders[0].clear();

    emit program().mainWnd().partSwitchPressed(3, Qt::RightButton);
    EXPECT_THAT(ShortMessages(service.recorders[0]), ElementsAre(Bytes{0x90, 60, 0}));
    EXPECT_EQ(Load(program().player().live().soloPart), 3);
    EXPECT_EQ(LabelColour(program().mainWnd(), 0), palette::kMutedCaption);
    EXPECT_EQ(LabelColour(program().mainWnd(), 3), QColor(0, 0, 0));
}

TEST_F(ProgramTest, PopupSendsProgramChangeAndItIsNeverMappedOnChannelTen) {
    program().Start(WriteFile("tiny.mid", TinySong()));
    service.recorders[0].clear();
    MenuObj& menu = program().menuObj();

    menu.setTrackCaption(11);
    menu.item(5, 0)->trigger();  // 41:Violin under "弦楽器"
    EXPECT_THAT(ShortMessages(service.recorders[0]), ElementsAre(Bytes{0xCB, 40}));
    EXPECT_EQ(Load(program().player().channels().program[12]), 40);

    // An arrangement that maps program 1 to 41 acts on every channel but 10.
    program().player().LoadArrangement(1, [](ArrangeFilter& a) { Store(a.programMap[1], int16_t{41}); });
    program().player().SelectArrangement(1);
    service.recorders[0].clear();
    menu.setTrackCaption(0);
    menu.item(0, 0)->trigger();  // 1:A.Grand Piano
    menu.setTrackCaption(9);
    menu.item(0, 0)->trigger();
    EXPECT_THAT(ShortMessages(service.recorders[0]), ElementsAre(Bytes{0xC0, 40}, Bytes{0xC9, 0}));
    EXPECT_EQ(Load(program().player().channels().program[1]), 0);  // the chosen program is recorded
}

TEST_F(ProgramTest, ReleasingAnEffectKnobResendsFourControllersPerChannel) {
    program().Start(WriteFile("tiny.mid", TinySong()));
    service.recorders[0].clear();
    EffectPage& page = program().effectPage();
    page.effectPress(2, 90);
    page.effectMove(2, 90 + 300);
    page.effectRelease(2);
    const auto sent = ShortMessages(service.recorders[0]);
    ASSERT_EQ(sent.size(), 64u);
    EXPECT_EQ(sent[0][0], 0xB0);
    EXPECT_EQ(sent[0][1], 10);
    EXPECT_EQ(sent[63], (Bytes{0xBF, 93, sent[63][2]}));
}

TEST_F(ProgramTest, OutputResetShowsZeroesInTheInformationBox) {
    program().Start(WriteFile("tiny.mid", TinySong()));
    EffectPage& page = program().effectPage();
    page.showEffectValue(EffectField::Reverb, 99);
    page.showEffectValue(EffectField::Pan, 3);
    program().player().ResetOutput();
    program().SyncLiveLabels();
    EXPECT_EQ(page.effectCap(0)->text(), QStringLiteral("0"));
    EXPECT_EQ(page.effectCap(5)->text(), QStringLiteral("64"));
}

TEST_F(ProgramTest, ClosingTheControlWindowGoesResidentSilencedWithThePortClosed) {
    program().Start(WriteFile("tiny.mid", TinySong()));
    timer.advance(20);
    bool finished = false;
    // The fixture ends the program after this test's locals are gone.
    const QMetaObject::Connection watch = QObject::connect(&program(), &Program::finished, [&] { finished = true; });

    program().ctlWnd().close();
    EXPECT_FALSE(program().ended());
    EXPECT_FALSE(finished);
    EXPECT_TRUE(program().residentHidden());
    EXPECT_FALSE(program().ctlWnd().isVisible());
    EXPECT_EQ(program().playList().PlayCount(), 0);
    EXPECT_FALSE(timer.running());
    EXPECT_FALSE(program().player().PortOpen());
    EXPECT_FALSE(program().mainWnd().isVisible());
    EXPECT_FALSE(program().mainWnd().testParts().DrawInterval->isActive());

    // Every sounding note was released, and the port heard the GM reset last.
    const auto all = service.recorders[0].messages();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().bytes, (Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    const auto sent = ShortMessages(service.recorders[0]);
    EXPECT_NE(std::find(sent.begin(), sent.end(), Bytes{0x90, 60, 0}), sent.end());
    QObject::disconnect(watch);
}

TEST_F(ProgramTest, RightPressOnAnInstrumentLabelOpensThePopUpForItsChannel) {
    program().Start("");
    emit program().mainWnd().instrumentLabelRightPressed(2, QPoint(100, 100));
    EXPECT_EQ(program().menuObj().trackNum()->text(), QStringLiteral("Track3 演奏楽器変更"));
    EXPECT_TRUE(program().menuObj().gmMenu()->isVisible());
    program().menuObj().gmMenu()->hide();
}

TEST_F(ProgramTest, InformationBoxFollowsTheChosenChannelThroughTheDrawingPass) {
    program().Start(WriteFile("tiny.mid", TinySong()));
    EffectPage& page = program().effectPage();
    page.chooseInfoChannel(4);  // "Track 5"
    ChannelState& ch = program().player().testParts().channels;
    Store(ch.ctl(Controller::Reverb, 5), int16_t{77});
    Store(ch.ctl(Controller::Chorus, 6), int16_t{55});  // another channel: not shown
    program().mainWnd().DrawIntervalTick();
    EXPECT_EQ(page.effectCap(0)->text(), QStringLiteral("77"));
    EXPECT_EQ(page.effectCap(1)->text(), QStringLiteral("0"));
}

TEST_F(ProgramTest, MarksLightAfterGsThenXgAndGoGreyWithTheNextSong) {
    program().Start(WriteFile("marks.mid", GsThenXgSong()));
    timer.advance(30);
    MainWnd& main = program().mainWnd();
    main.DrawIntervalTick();  // sees the engine's request and starts OpenSMFProc
    ASSERT_TRUE(FireOpenSMFProc());

    PictureBox* marks = program().ctlWnd().testParts().CTLBase->testParts().MIDIMark;
    const QImage& lit = TheArtwork().marksLit;
    auto cellLit = [&](int x) {
        return marks->image().copy(x, 1, 21, 14) == lit.copy(x, 0, 21, 14).convertToFormat(marks->image().format());
    };
    EXPECT_TRUE(cellLit(0));   // GS
    EXPECT_TRUE(cellLit(23));  // XG
    EXPECT_FALSE(cellLit(46)); // GM was never sent

    program().PlayPath(WriteFile("next.mid", TinySong()));
    EXPECT_EQ(marks->image(), marks->ownImage());
}

// The case in the program: a damaged song in the list under the
// default repeat, and a song ending while a message box waits.
TEST_F(ProgramTest, TheListGoesOnPastADamagedSongAndWaitsForAnOpenBox) {
    const std::string a = WriteFile("a.mid", TinySong()), bad = WriteFile("bad.mid", {'n', 'o', 't', ' ', 'M', 'I', 'D', 'I'}),
                      c = WriteFile("c.mid", TinySong());
    program().Start(std::vector<std::string>{a, bad, c});
    ASSERT_EQ(program().playList().PlayIndex(), 1);
    MainWnd& main = program().mainWnd();
    messages.open = true;  // a box waits for the user as the song ends
    timer.advance(2000);
    main.DrawIntervalTick();
    ASSERT_TRUE(FireOpenSMFProc());
    EXPECT_EQ(program().playList().PlayIndex(), 2);
    EXPECT_TRUE(messages.shown.empty()) << "nothing is started under the box";
    messages.open = false;
    main.DrawIntervalTick();
    ASSERT_TRUE(FireOpenSMFProc());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find("SMFファイルではありません"), std::string::npos) << messages.shown[0];
    EXPECT_EQ(program().playList().PlayIndex(), 3);
    EXPECT_EQ(program().player().state().currentFile, "c.mid");
    EXPECT_TRUE(timer.running());
    EXPECT_EQ(program().ctlWnd().testParts().CTLBase->playPicture(), PlayPicture::Playing);
}

}  // namespace
}  // namespace velmora::test
