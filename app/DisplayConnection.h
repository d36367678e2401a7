#pragma once
// Opening the display. Qt ends a program whose display cannot be reached
// (no DISPLAY or WAYLAND_DISPLAY, or one that does not answer) with an abort
// and several lines of its own; the program says so in one line and ends
// with status 1 instead. While a DisplayConnectionGuard lives, Qt's messages
// are held back: a fatal one ends the program that way, the others are
// passed on when the guard goes.
//
// Main thread only, around the construction of the application object.

#include <QtGlobal>

#include <QString>
#include <QStringList>

namespace velmora {

class DisplayConnectionGuard {
public:
    DisplayConnectionGuard();
    ~DisplayConnectionGuard();
    DisplayConnectionGuard(const DisplayConnectionGuard&) = delete;
    DisplayConnectionGuard& operator=(const DisplayConnectionGuard&) = delete;
};

// The line printed when no display answers, naming what was tried.
QString NoDisplayLine();

}  // namespace velmora
