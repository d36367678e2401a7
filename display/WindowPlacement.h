#pragma once
// Showing a top-level window placed by its frame. A window manager puts its
// title bar and border around a window; a window whose inside is placed at
// 0, 0 has its title bar above the screen. QWidget::move() names the frame's
// corner, but a window whose size changes as it is first shown is placed by
// its inside after all; here the window is shown only once its size is final,
// and its position is checked once the window manager has framed it.
//
// UI thread only.

#include <QList>
#include <QPoint>
#include <QRect>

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

// True when a frame at `frame` shows its title bar, the top `titleHeight`
// pixels of the frame, on the screens' free areas (the parts that panels
// leave): over its whole height and along at least kTitleBarShownEnough
// pixels (all of it when shorter), enough to take hold of. A place stored
// while a second monitor was attached, or a damaged one, fails it; the
// window would be out of reach.
inline constexpr int kTitleBarShownEnough = 100;
bool ShowsTitleBar(const QRect& frame, int titleHeight, const QList<QRect>& freeAreas);

// The same for `window` with its frame's corner at `frameTopLeft` on the
// screens there are now. Before the window is framed, its frame is taken
// as the window's own size with a title bar of the style's height.
bool TitleBarOnScreen(QWidget* window, QPoint frameTopLeft);

}  // namespace velmora
