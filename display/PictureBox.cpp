#include "display/PictureBox.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace velmora {

PictureBox::PictureBox(const QImage& ownImage, QWidget* parent) : QWidget(parent), own_(ownImage), image_(ownImage) {
    setFixedSize(own_.size());
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::fill(const QRect& r, const QColor& c) {
    const QRect clipped = r.intersected(image_.rect());
    if (clipped.isEmpty()) return;
    QPainter p(&image_);
    p.fillRect(clipped, c);
    update(clipped);
}

void PictureBox::copyFrom(int x, int y, const QImage& source, const QRect& sourceRect) {
    QPainter p(&image_);
    p.drawImage(QPoint(x, y), source, sourceRect);
    update(QRect(QPoint(x, y), sourceRect.size()));
}

void PictureBox::clear() {
    image_ = own_;
    update();
}

void PictureBox::setOwnImage(const QImage& img) {
    own_ = img;
    image_ = img;
    update();
}

void PictureBox::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // Pixel art: with a device pixel ratio above 1 each pixel grows into a
    // block instead of being smoothed.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Only the touched rectangles: the keys that changed in one pass lie far
    // apart, and their bounding rectangle is most of the keyboard.
    for (const QRect& r : e->region()) p.drawImage(r, image_, r);
}

void PictureBox::mousePressEvent(QMouseEvent* e) {
    emit pressed(e->button(), e->position().toPoint());
    QWidget::mousePressEvent(e);
}

}  // namespace velmora
