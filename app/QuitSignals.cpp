#include "app/QuitSignals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace velmora {

namespace {

int gPipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void OnQuitSignal(int signo) {
    const char byte = static_cast<char>(signo);
    // Nothing can be done about a full pipe here; one byte already waiting is enough.
    [[maybe_unused]] const ssize_t n = write(gPipe[1], &byte, 1);
}

// Ends every modal box: a dialog is rejected (its exec() returns), any
// other modal window is closed.
void CloseModalWindows() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) break;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
        if (QApplication::activeModalWidget() == modal) modal->hide();
    }
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent) : QObject(parent), quit_(std::move(quit)) {
    if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        ssize_t n;
        while ((n = read(gPipe[0], buf, sizeof buf)) > 0)
            if (!received_) received_ = static_cast<unsigned char>(buf[0]);
        serve();
    });
    struct sigaction sa = {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int s : kSignals) sigaction(s, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

void QuitSignals::serve() {
    if (quitDone_ || (!received_ && !quitAsked_)) return;
    // The handlers were reset by the first signal; the rest go with it.
    for (const int s : kSignals) std::signal(s, SIG_DFL);
    CloseModalWindows();
    // A box's own event loop ends only when control comes back to it: the
    // exit runs from the program's main loop, after the code that showed the
    // box has gone on.
    if (QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(10, this, &QuitSignals::serve);
        return;
    }
    quitDone_ = true;
    if (quit_) quit_();
}

void QuitSignals::quitWithoutSignal() {
    quitAsked_ = true;
    serve();
}

QuitSignals::~QuitSignals() {
    for (const int s : kSignals) std::signal(s, SIG_DFL);
    if (gPipe[0] >= 0) close(gPipe[0]);
    if (gPipe[1] >= 0) close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

}  // namespace velmora
