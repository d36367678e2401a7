// velmora: plays a Standard MIDI File with both windows shown.
//
//   velmora [--record-output] [--] [SONG]
//
// Without SONG it plays the demo song. --record-output sends the song to an
// in-memory recorder instead of the synthesizer (for measuring the program
// without the cost of rendering audio). --help and --version print and end
// before any window or display is needed.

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

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

constexpr const char* kUsage =
    "Usage: velmora [--record-output] [--] [SONG]\n"
    "Plays SONG (a Standard MIDI File .mid, a RIFF MIDI file .rmi) with both windows shown;\n"
    "without SONG the demo song. The rest of the command line is one path, blanks and all.\n"
    "\n"
    "  --record-output  send the song to an in-memory recorder instead of the synthesizer\n"
    "  --help           show this and exit\n"
    "  --version        show the version and exit\n"
    "  --               end of options: what follows is the path\n";

struct CommandLine {
    bool recordOutput = false;
    std::vector<std::string> pathParts;
};

// The options, read before Qt sees the command line, so that --help and
// --version need no display. Returns an exit status when the program is to
// end at once.
std::optional<int> ReadCommandLine(int argc, char** argv, CommandLine& out) {
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (options && a == "--version") {
            std::puts("velmora " VELMORA_VERSION);
            return 0;
        } else if (options && a == "--record-output") {
            out.recordOutput = true;
        } else if (options && a.starts_with("--")) {
            std::fprintf(stderr, "velmora: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        } else {
            out.pathParts.emplace_back(a);
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine commandLine;
    if (const std::optional<int> status = ReadCommandLine(argc, argv, commandLine)) return *status;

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

    const bool recordOutput = commandLine.recordOutput;
    // The command line is one path, blanks and all.
    QStringList pathParts;
    for (const std::string& part : commandLine.pathParts) pathParts << QString::fromLocal8Bit(part.c_str());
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
    const int status = app.exec();
    // Ended by a signal: the status says which, as for a program it killed.
    return quitSignals.exitStatus(status);
}
