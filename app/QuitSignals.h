#pragma once
// SIGINT and SIGTERM end the program the way closing the control window
// does: the sound is switched off and the port closed, so a device on an
// ALSA port is not left with hanging notes.
//
// The handler only writes one byte to a pipe (all it may do in a signal
// handler); the UI thread reads the pipe and runs `quit`.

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

private:
    std::function<void()> quit_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace velmora
