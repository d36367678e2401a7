// velmora: plays a Standard MIDI File with both windows shown.
//
//   velmora [--record-output] [SONG]
//
// Without SONG it plays the demo song. --record-output sends the song to an
// in-memory recorder instead of the synthesizer (for measuring the program
// without the cost of rendering audio).

#include "platform/RecordingMidiOut.h"
#include "platform/SteadyClock.h"
#include "platform/SystemMidiOut.h"
#include "platform/ThreadTimer.h"
#include "playback/Player.h"

#include "app/CtlWnd.h"
#include "app/Program.h"
#include "app/QuitSignals.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The demo song sits in data/ of the source tree; the program may run from
// a build folder anywhere below it or with data/ beside it.
QString FindDemoSong() {
    QDir dir(QCoreApplication::applicationDirPath());
    for (int up = 0; up < 6; ++up) {
        const QString candidate = dir.filePath(QStringLiteral("data/demo.mid"));
        if (QFileInfo::exists(candidate)) return candidate;
        if (!dir.cdUp()) break;
    }
    return QStringLiteral(VELMORA_SOURCE_DIR "/data/demo.mid");
}

}  // namespace

int main(int argc, char** argv) {
    // Placing the two windows needs X11 (XWayland on Wayland desktops), as
    // Wayland lets no program place its windows. A choice of the user wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // The windows are laid out in pixels; on a dense screen they scale by a
    // whole factor, so every drawn pixel stays sharp.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Brackwen"));

    bool recordOutput = false;
    QStringList pathParts;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--record-output"))
            recordOutput = true;
        else
            pathParts << args[i];
    }
    // The command line is one path, blanks and all.
    QString song = pathParts.join(QLatin1Char(' '));
    if (song.isEmpty()) song = FindDemoSong();

    velmora::MidiOutConfig config;
    // Measuring with the recorder: the synthesizer's SoundFont is not loaded.
    if (recordOutput) config.synth.preload = false;
    velmora::SystemMidiOut midiOut(config);
    std::shared_ptr<velmora::RecordingMidiOut> recorder;
    velmora::SteadyClock clock;
    velmora::ThreadTimer timer;
    if (recordOutput) {
        recorder = std::make_shared<velmora::RecordingMidiOut>(clock);
        midiOut.addDevice(std::make_shared<velmora::RecordingDevice>("Velmora Recorder", recorder));
    }

    velmora::Program program({midiOut, clock, timer});
    if (recordOutput) program.player().SetMidiOutPort(static_cast<int32_t>(midiOut.devices().size()) - 1);
    QObject::connect(&program, &velmora::Program::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    velmora::QuitSignals quitSignals([&program] { program.ctlWnd().close(); });
    program.Start(song.toStdString());
    return app.exec();
}
