#include "wrd/WrdWnd.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

namespace velmora {

void PaintWrdPicture(QPainter& p, const QRect& area, const QImage& picture) {
    if (picture.isNull() || area.isEmpty()) return;
    const QSize fitted = picture.size().scaled(area.size(), Qt::KeepAspectRatio);
    const QRect target(area.left() + (area.width() - fitted.width()) / 2,
                       area.top() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height());
    // Black only where the picture does not reach.
    const QRegion around = QRegion(area).subtracted(QRegion(target));
    for (const QRect& r : around) p.fillRect(r, Qt::black);
    if (target.size() == picture.size()) {
        p.drawImage(target.topLeft(), picture);
    } else {
        // Pixel art: whole source pixels, no blur.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(target, picture);
    }
}

WrdWnd::WrdWnd(WrdBinding& binding, QWidget* parent)
    : QWidget(parent), binding_(binding), picture_(kWrdPictureWidth, kWrdPictureHeight, QImage::Format_RGB32) {
    setWindowTitle(QStringLiteral("Velmora - WRD Window"));
    setObjectName(QStringLiteral("WRDWnd"));
    setFixedSize(kWrdPictureWidth, kWrdPictureHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    picture_.fill(Qt::black);
    WRDProc = new QTimer(this);
    WRDProc->setObjectName(QStringLiteral("WRDProc"));
    WRDProc->setInterval(kWrdProcMs);
    connect(WRDProc, &QTimer::timeout, this, [this] { binding_.WRDProc(); });
    binding_.setView(this);
}

WrdWnd::~WrdWnd() { binding_.setView(nullptr); }

void WrdWnd::showWrdWindow() {
    show();
}

void WrdWnd::bringWrdWindowToFront() {
    raise();
    activateWindow();
}

void WrdWnd::setWrdProc(bool enabled) {
    if (enabled)
        WRDProc->start();
    else
        WRDProc->stop();
}

bool WrdWnd::wrdProcEnabled() const { return WRDProc->isActive(); }

void WrdWnd::pumpEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void WrdWnd::paintEvent(QPaintEvent*) {
    const DswrdSurface surface{static_cast<int32_t>(sizeof(DswrdSurface)), picture_.width(), picture_.height(),
                               static_cast<int32_t>(picture_.bytesPerLine()), picture_.bits()};
    binding_.PaintWrd(surface);  // otherwise the stored picture stays as it was
    QPainter p(this);
    PaintWrdPicture(p, rect(), picture_);
}

void WrdWnd::EnterFullScreen() {
    setCursor(Qt::BlankCursor);
    setMinimumSize(1, 1);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    showFullScreen();
    wrdFullScreen_ = -1;
    update();
}

void WrdWnd::LeaveFullScreen() {
    unsetCursor();
    showNormal();
    setFixedSize(kWrdPictureWidth, kWrdPictureHeight);
    wrdFullScreen_ = 0;
    update();
}

void WrdWnd::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    if (wrdFullScreen_ == -1)
        LeaveFullScreen();
    else
        EnterFullScreen();
}

void WrdWnd::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && wrdFullScreen_ == -1) {
        LeaveFullScreen();
        return;
    }
    QWidget::keyPressEvent(e);
}

void WrdWnd::closeEvent(QCloseEvent* e) {
    if (displayHalt_ && displayHalt_()) {
        e->accept();
        return;
    }
    if (wrdFullScreen_ == -1) LeaveFullScreen();
    hide();
    binding_.windowClosedByUser();
    e->ignore();
}

void WrdWnd::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) binding_.windowActivated();
    QWidget::changeEvent(e);
}

}  // namespace velmora
