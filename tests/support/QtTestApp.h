#pragma once
// One QApplication for the whole test program, on the offscreen platform so
// that no test needs a display or ever shows a window on one.

#include <QApplication>

#include <cstdlib>

namespace velmora::test {

inline QApplication& QtApp() {
    static int argc = 1;
    static char name[] = "velmora-test";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed: Qt's own statics go first at exit, and a QApplication
    // torn down after them crashes the test program on its way out.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace velmora::test
