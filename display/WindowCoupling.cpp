#include "display/WindowCoupling.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>

namespace velmora {

WindowCoupling::WindowCoupling(QWidget* ctlWnd, QWidget* mainWnd, std::function<bool()> windowsDocked)
    : QObject(ctlWnd), ctl_(ctlWnd), main_(mainWnd), docked_(std::move(windowsDocked)) {
    ctl_->installEventFilter(this);
    main_->installEventFilter(this);
}

namespace {
constexpr int kSnapPixels = 20;

bool Moveable(const QWidget* w) {
    return w->isVisible() && !(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}
}  // namespace

void WindowCoupling::enableDocking(bool docked) {
    dockingEnabled_ = true;
    windowsDocked_ = docked;
}

bool WindowCoupling::near() const {
    const QRect c = ctl_->frameGeometry();
    const QRect m = main_->frameGeometry();
    return std::abs(m.left() - c.left()) < kSnapPixels && std::abs(m.top() - (c.top() + c.height())) < kSnapPixels;
}

void WindowCoupling::placeMainDocked() {
    const QRect c = ctl_->frameGeometry();
    const QPoint target(c.left(), c.top() + c.height());
    if (main_->frameGeometry().topLeft() != target) main_->move(target);
}

void WindowCoupling::controlMoved() {
    if (!dockingEnabled_ || !Moveable(ctl_) || !Moveable(main_)) return;
    if (windowsDocked_) {
        placeMainDocked();
    } else if (near()) {
        // The control window comes to the main window, which stays where it was put.
        const QRect m = main_->frameGeometry();
        const QPoint target(m.left(), m.top() - ctl_->frameGeometry().height());
        windowsDocked_ = true;
        if (ctl_->frameGeometry().topLeft() != target) ctl_->move(target);
    }
}

void WindowCoupling::mainMoved() {
    if (!dockingEnabled_ || !Moveable(ctl_) || !Moveable(main_)) return;
    windowsDocked_ = near();
    if (windowsDocked_) placeMainDocked();
}

void WindowCoupling::toggleFold() {
    if (!Moveable(main_) || foldRowHeight_ <= 0) return;
    if (fullHeight_ == 0) fullHeight_ = main_->height();
    mainExpanded_ = !mainExpanded_;
    main_->setFixedHeight(mainExpanded_ ? fullHeight_ : foldRowHeight_);
}

void WindowCoupling::ControlWindowStateChanged() {
    if (ctl_->isMinimized()) {
        main_->hide();
        ctlMinimised_ = true;
        return;
    }
    const bool normal = !(ctl_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    if (normal && !ctlClosing_ && ctlMinimised_) {
        main_->show();
        main_->setWindowState(main_->windowState() & ~Qt::WindowMinimized);
        if (docked_ && docked_()) {
            const QRect frame = ctl_->frameGeometry();
            main_->move(frame.left(), frame.top() + frame.height());
        }
        ctlMinimised_ = false;
    }
}

bool WindowCoupling::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ctl_ && event->type() == QEvent::WindowStateChange) ControlWindowStateChanged();
    if (event->type() == QEvent::Move) {
        if (watched == ctl_) controlMoved();
        if (watched == main_) mainMoved();
    }
    if (watched == main_ && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->position().y() < foldRowHeight_)
        toggleFold();
    return QObject::eventFilter(watched, event);
}

}  // namespace velmora
