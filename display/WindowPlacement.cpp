#include "display/WindowPlacement.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLayout>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace velmora {

void PlaceFrameAt(QWidget* window, QPoint frameTopLeft) {
    // The window takes its final size first: a window whose size changes as
    // it is shown is placed by its inside after all.
    window->ensurePolished();
    if (QLayout* layout = window->layout()) layout->activate();
    // Before the window exists, move() names its frame's corner, and it is
    // created so (north-west gravity); its size must not change on the way.
    window->move(frameTopLeft);
    window->show();
    WaitUntilFramed(window);
    // A window manager that placed it otherwise gets one correction, now
    // that the frame is known (move() then places the frame).
    if (window->frameGeometry().topLeft() != frameTopLeft) {
        window->move(frameTopLeft);
        WaitUntilFramed(window, 100);
    }
}

void WaitUntilFramed(QWidget* window, int limitMs) {
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    QWindow* handle = window->windowHandle();
    if (!handle) return;
    const auto framed = [handle] {
        const QMargins m = handle->frameMargins();
        return handle->isExposed() && (m.top() > 0 || m.left() > 0);
    };
    QElapsedTimer elapsed;
    elapsed.start();
    // Without a window manager the window is exposed but never framed: a
    // short grace after the exposure then ends the wait.
    constexpr qint64 kUnframedGraceMs = 150;
    qint64 exposedAt = -1;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (handle->isExposed() && exposedAt < 0) exposedAt = elapsed.elapsed();
        if (framed() || elapsed.elapsed() >= limitMs ||
            (exposedAt >= 0 && elapsed.elapsed() - exposedAt >= kUnframedGraceMs))
            loop.quit();
    });
    poll.start(5);
    if (!framed()) loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void ShowCentredOn(QWidget* dialog, const QWidget* over) {
    // WA_Moved: placed before, by us or by the user.
    if (!dialog->isVisible() && over != nullptr && !dialog->testAttribute(Qt::WA_Moved)) {
        dialog->adjustSize();
        const QRect frame = over->frameGeometry();
        QRect placed(QPoint(), dialog->size());
        placed.moveCenter(frame.center());
        if (const QScreen* screen = over->screen()) {
            const QRect free = screen->availableGeometry();
            placed.moveLeft(std::clamp(placed.left(), free.left(), std::max(free.left(), free.right() - placed.width())));
            placed.moveTop(std::clamp(placed.top(), free.top(), std::max(free.top(), free.bottom() - placed.height())));
        }
        dialog->move(placed.topLeft());
    }
    dialog->show();
}

bool ShowsTitleBar(const QRect& frame, int titleHeight, const QList<QRect>& freeAreas) {
    const QRect titleBar(frame.topLeft(), QSize(frame.width(), std::max(1, titleHeight)));
    if (titleBar.isEmpty()) return false;
    QRegion free;
    for (const QRect& area : freeAreas) free += area;
    // A window the user pushed partly past an edge keeps its place: enough
    // of its title bar to take hold of is enough.
    const int enough = std::min(titleBar.width(), kTitleBarShownEnough);
    const QRegion shown = free.intersected(titleBar);
    return std::any_of(shown.begin(), shown.end(),
                       [&](const QRect& r) { return r.height() == titleBar.height() && r.width() >= enough; });
}

bool TitleBarOnScreen(QWidget* window, QPoint frameTopLeft) {
    QList<QRect> free;
    for (const QScreen* screen : QGuiApplication::screens()) free << screen->availableGeometry();
    // Without any screen there is nothing to measure against.
    if (free.isEmpty()) return true;
    window->ensurePolished();
    if (QLayout* layout = window->layout()) layout->activate();
    QMargins margins;
    if (const QWindow* handle = window->windowHandle()) margins = handle->frameMargins();
    const int titleHeight = margins.top() > 0 ? margins.top() : window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QSize frame = window->size().grownBy(QMargins(margins.left(), 0, margins.right(), margins.bottom()));
    return ShowsTitleBar(QRect(frameTopLeft, frame), titleHeight, free);
}

}  // namespace velmora
