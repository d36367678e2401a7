#include "display/WindowCoupling.h"

#include <QEvent>
#include <QWidget>

namespace velmora {

WindowCoupling::WindowCoupling(QWidget* ctlWnd, QWidget* mainWnd, std::function<bool()> windowsDocked)
    : QObject(ctlWnd), ctl_(ctlWnd), main_(mainWnd), docked_(std::move(windowsDocked)) {
    ctl_->installEventFilter(this);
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
    return QObject::eventFilter(watched, event);
}

}  // namespace velmora
