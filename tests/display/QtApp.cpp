/*
 * Creates the one QApplication shared by the widget tests, on the first call only.
 */
#include "QtApp.h"

#include <QApplication>

#include <cstdlib>

namespace velmora::test {

void EnsureQtApp() {
    if (QApplication::instance()) return;
    // The final 0 keeps a platform already chosen in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication keeps referring to argc and argv, so they must outlive this function.
    static int argc = 1;
    static char name[] = "display_widgets_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

}  // namespace velmora::test
