#pragma once
// SIGINT, SIGTERM, SIGHUP and SIGQUIT end the program the way closing the
// control window does: the sound is switched off and the port closed, so a
// device on an ALSA port is not left with hanging notes. SIGPIPE is ignored
// (a closed terminal or pipe must not kill the program before that).
//
// The handler only writes the signal's number to a pipe (all it may do in a
// signal handler); the UI thread reads the pipe and runs `quit`. A signal
// that comes while a message box waits for the user closes the box first;
// `quit` runs once the box's event loop has ended, never inside it. The
// first signal also gives each of them back its default action, so a second
// one ends the program even if the first could not be served.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace velmora {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // One per program; installs the handlers for its lifetime.
    explicit QuitSignals(std::function<void()> quit, QObject* parent = nullptr);
    ~QuitSignals() override;

    // The same end without a signal (`velmora --quit`): open boxes closed
    // first, `quit` run from the program's main loop; the exit status stays.
    void quitWithoutSignal();

    // The signal that ended the program, 0 while none came.
    int received() const { return received_; }
    // The exit status of a program ended by that signal (128 + its number),
    // or `otherwise` when none came.
    int exitStatus(int otherwise) const { return received_ ? 128 + received_ : otherwise; }

private:
    void serve();

    std::function<void()> quit_;
    QSocketNotifier* notifier_ = nullptr;
    int received_ = 0;
    bool quitDone_ = false;
    bool quitAsked_ = false;
};

}  // namespace velmora
