// Shows both display parts with made-up table values, for looking at the
// artwork and the layout. With --grab DIR it writes the two pictures as PNG
// files and ends; otherwise it keeps the windows open.

#include "display/ControlPanel.h"
#include "display/MainWnd.h"
#include "display/SliderKnob.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "display/KeyboardPage.h"
#include "display/TransportButton.h"

using namespace velmora;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ChannelState state;
    PanelState panel;
    MainWnd main(state, state, panel);
    QWidget ctlWnd;
    ctlWnd.setWindowTitle(QStringLiteral("Velmora"));
    // The panel is a child of ctlWnd, which deletes it.
    auto* ctl = new ControlPanel(panel, main.shown(), &ctlWnd);
    ctlWnd.setFixedSize(ctl->size());
    main.setControlPanel(ctl);
    main.InitDisplay();
    main.LayoutStrips();
    main.setInstrumentNamer([](int p) { return QStringLiteral("%1:Program").arg(p + 1); });

    // A chord per channel, levels, controllers and programs.
    for (int ch = 1; ch <= 16; ++ch) {
        // The root rises by 5 notes per channel, from 29 on channel 1 to 104 on channel 16. A
        // stored -1 marks a sounding note.
        for (int k : {0, 4, 7, 13}) state.noteMatrix[ch][(24 + ch * 5 + k) % 120].store(-1);
        // The remainder keeps the levels within 0 to 15 and scatters them: 7, 14, 5 for the first
        // three channels.
        Store(state.meterLevel[ch], (ch * 7) % 16);
        Store(state.program[ch], (ch * 11) % 128);
        Store(state.bankMsb[ch], ch % 3 == 0 ? 8 : 0);
        Store(state.bankLsb[ch], ch % 4 == 0 ? 1 : 0);
        Store(state.ctl(Controller::Volume, ch), static_cast<int16_t>(60 + ch * 4));
        Store(state.ctl(Controller::Pan, ch), static_cast<int16_t>((ch * 23) % 128));
        Store(state.ctl(Controller::Expression, ch), 127);
        Store(state.ctl(Controller::PitchBend, ch), 64);
        Store(state.ctl(Controller::Modulation, ch), static_cast<int16_t>(ch * 3));
        Store(state.ctl(Controller::Reverb, ch), 40);
        Store(state.ctl(Controller::Chorus, ch), static_cast<int16_t>(ch * 8));
    }
    state.noteFlash[3].store(-1);
    state.noteFlash[9].store(-1);
    state.partEnabled[5].store(0);
    // Labels count from 0 and channels from 1, so label 4 belongs to channel 5, the part switched
    // off above.
    main.setInstrumentLabelMuted(4, true);
    Store(panel.tempoUs, 500000);
    Store(panel.elapsedSec, 83);
    // Quarter 37 in 4/4 is bar 9, beat 2; the extra 100 ticks do not reach the next quarter.
    Store(panel.songTick, 37 * 480 + 100);
    panel.infoText.set("SMF Format 1");
    panel.midiName.set("MODE 1");
    panel.soundModuleMarks[kMarkGS].store(-1);
    panel.soundModuleMarks[kMarkGM].store(-1);
    main.showTimeBase(QStringLiteral("480"));
    main.showBeat(QStringLiteral("4/4"));
    ctl->showTitle(QString::fromUtf8("夜明けのメロディ (Dawn Melody)"));
    ctl->showFileName(QStringLiteral("dawn_melody.mid"));
    ctl->PaintTotals({245, 98 * 4 * 480, 480, 4});
    // The knob travels 6820 twips from its left stop at 2100. At 83 of 245 seconds it stands at
    // 2100 + 2310 = 4410.
    ctl->setKnobLeft(2100 + 83 * 6820 / 245);
    ctl->setPlayPicture(PlayPicture::Playing);
    main.setCpuUsageSource([] { return 37; });

    main.setYield({});
    // Meters climb two steps per pass, so ten passes are enough for any level up to 15 to settle
    // before the pictures are taken.
    for (int pass = 0; pass < 10; ++pass) {
        main.DrawIntervalTick();
        main.testParts().pass->Run();
    }
    main.FlashTick();
    main.CTLSet2Tick();
    main.ShowCpuLoad();
    ctl->PaintModuleMarks();

    const QStringList args = app.arguments();
    // The option counts only with a directory after it; otherwise the windows open as usual.
    if (const qsizetype i = args.indexOf(QStringLiteral("--grab")); i >= 0 && i + 1 < args.size()) {
        const QDir dir(args[i + 1]);
        main.grab().save(dir.filePath(QStringLiteral("main.png")));
        ctl->grab().save(dir.filePath(QStringLiteral("panel.png")));
        return 0;
    }
    ctlWnd.move(20, 20);
    ctlWnd.show();
    // The height of the window frame is known only once the window is shown, so the control window
    // comes first and the main window is placed right below it.
    main.move(20, 20 + ctlWnd.frameGeometry().height());
    main.show();
    return app.exec();
}
