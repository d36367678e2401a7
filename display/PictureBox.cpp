#include "display/PictureBox.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace velmora {

PictureBox::PictureBox(const QImage& ownImage, QWidget* parent) : QWidget(parent), own_(ownImage), image_(ownImage) {
    setFixedSize(own_.size());
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The painters touch a few pixels at a time, hundreds of times per pass:
// writing the 32-bit pixels directly costs far less than opening a QPainter
// for each key or dial. Other formats take the painter's way.

void PictureBox::fill(const QRect& r, const QColor& c) {
    const QRect clipped = r.intersected(image_.rect());
    if (clipped.isEmpty()) return;
    if (image_.format() == QImage::Format_RGB32) {
        const QRgb pixel = c.rgb();
        for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
            std::fill(line + clipped.left(), line + clipped.right() + 1, pixel);
        }
    } else {
        QPainter p(&image_);
        p.fillRect(clipped, c);
    }
    update(clipped);
}

void PictureBox::copyFrom(int x, int y, const QImage& source, const QRect& sourceRect) {
    const QRect from = sourceRect.intersected(source.rect());
    const QRect to = QRect(QPoint(x, y) + (from.topLeft() - sourceRect.topLeft()), from.size()).intersected(image_.rect());
    if (to.isEmpty()) return;
    if (image_.format() == QImage::Format_RGB32 && source.format() == QImage::Format_RGB32) {
        const QPoint shift = from.topLeft() - (QPoint(x, y) + (from.topLeft() - sourceRect.topLeft()));
        for (int row = to.top(); row <= to.bottom(); ++row) {
            const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(row + shift.y())) + to.left() + shift.x();
            auto* out = reinterpret_cast<QRgb*>(image_.scanLine(row)) + to.left();
            std::copy(in, in + to.width(), out);
        }
    } else {
        QPainter p(&image_);
        p.drawImage(QPoint(x, y), source, sourceRect);
    }
    update(to);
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
