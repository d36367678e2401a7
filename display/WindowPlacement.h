#pragma once
// Showing a top-level window placed by its frame. A window manager puts its
// title bar and border around a window; a window whose inside is placed at
// 0, 0 has its title bar above the screen. QWidget::move() names the frame's
// corner, but a window whose size changes as it is first shown is placed by
// its inside after all; here the window is shown only once its size is final,
// and its position is checked once the window manager has framed it.
//
// UI thread only.

#include <QPoint>

class QWidget;

namespace velmora {

// Shows `window` with its frame at `frameTopLeft` and waits until the
// window manager has framed it there.
void PlaceFrameAt(QWidget* window, QPoint frameTopLeft);

// After show(): lets the window system map `window` and the window manager
// frame it, so that its frame geometry is known, for at most `limitMs`.
// Input events wait meanwhile. Returns at once on platforms without window
// frames (offscreen, tests).
void WaitUntilFramed(QWidget* window, int limitMs = 500);

// Shows a dialog. The first time, it is centred over `over` (the control
// window) and kept inside that screen's free area; left to itself, a window
// manager may put a window without a parent anywhere, even half off the
// screen. Later shows leave it where the user put it.
void ShowCentredOn(QWidget* dialog, const QWidget* over);

}  // namespace velmora
