#include "app/QuitSignals.h"

#include "tests/support/QtTestApp.h"

#include <QDialog>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace velmora::test {
namespace {

// Runs the event loop until `done`, for at most a minute; the signals
// arrive through a pipe, so a few turns of the loop are enough, and the
// bound only ends a test whose signal never comes.
template <class Done>
void RunUntil(Done done) {
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    bound.start(60000);
    loop.exec();
}

// A terminate signal while a message box waits for the user: the box goes,
// and the program's exit runs after the box's own loop has ended, not
// inside it, with the status of a program ended by that signal.
TEST(QuitSignals, ATerminateSignalClosesAnOpenBoxAndThenQuits) {
    QtApp();
    int quits = 0;
    int quitsWhileBoxOpen = 0;
    bool boxOpen = false;
    QuitSignals quitSignals([&] {
        ++quits;
        if (boxOpen) ++quitsWhileBoxOpen;
    });
    QDialog box;
    box.setModal(true);
    int result = -1;
    // The box opens from inside the program's running loop, as a message
    // box does, and the signal comes while it waits.
    QTimer::singleShot(0, &box, [&] {
        QTimer::singleShot(0, &box, [] { ::raise(SIGTERM); });
        // Should the signal not close it, the box still goes (well before
        // the loop's bound), and the test fails.
        QTimer::singleShot(30000, &box, [&box] { box.done(42); });
        boxOpen = true;
        result = box.exec();
        boxOpen = false;
    });
    RunUntil([&] { return quits > 0; });
    EXPECT_EQ(result, QDialog::Rejected) << "the box stayed open";
    EXPECT_EQ(quitsWhileBoxOpen, 0);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(quitSignals.received(), SIGTERM);
    EXPECT_EQ(quitSignals.exitStatus(0), 143);
    // The first signal gave the signals back their default action: a second
    // one would end a program that cannot serve it.
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST(QuitSignals, HangUpAndQuitEndTheProgramAndAClosedPipeDoesNot) {
    QtApp();
    for (const int signo : {SIGHUP, SIGQUIT, SIGINT}) {
        int quits = 0;
        QuitSignals quitSignals([&] { ++quits; });
        ::raise(SIGPIPE);  // ignored
        ::raise(signo);
        RunUntil([&] { return quits > 0; });
        EXPECT_EQ(quits, 1) << signo;
        EXPECT_EQ(quitSignals.exitStatus(0), 128 + signo);
    }
    EXPECT_EQ(QuitSignals([] {}).exitStatus(7), 7) << "no signal, the program's own status";
}

}  // namespace
}  // namespace velmora::test
