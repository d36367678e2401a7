#include "control/EffectKnob.h"

#include <QMouseEvent>
#include <QPainter>

#include "control/EffectPalette.h"
#include "control/KnobPositions.h"

namespace velmora {

EffectKnob::EffectKnob(int index, Axis axis, QWidget* parent) : QWidget(parent), index_(index), axis_(axis) {
    if (axis_ == Axis::Vertical) {
        setFixedSize(kEqKnobWidthPx, PixelsOfTwips(kEqKnobHeight));
        setObjectName(QStringLiteral("EQ_Slide"));
    } else {
        setFixedSize(PixelsOfTwips(kEffectKnobWidth), kEffectKnobHeightPx);
        setObjectName(QStringLiteral("EffectSlide"));
    }
    setCursor(axis_ == Axis::Vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
}

void EffectKnob::setPositionTwips(int twips) {
    position_ = twips;
    if (axis_ == Axis::Vertical) {
        move(x(), PixelsOfTwips(twips));
    } else {
        move(PixelsOfTwips(twips), y());
    }
}

int EffectKnob::pointerTwips(const QMouseEvent* e) const {
    const QPointF p = e->position();
    const double along = axis_ == Axis::Vertical ? p.y() : p.x();
    return static_cast<int>(along * kKnobTwipsPerPixel);
}

void EffectKnob::mousePressEvent(QMouseEvent* e) {
    emit pressed(index_, pointerTwips(e));
    e->accept();
}

void EffectKnob::mouseMoveEvent(QMouseEvent* e) {
    // Qt delivers moves to the pressed widget only while a button is held,
    // which is when the page's drag is active.
    emit moved(index_, pointerTwips(e));
    e->accept();
}

void EffectKnob::mouseReleaseEvent(QMouseEvent* e) {
    emit released(index_);
    e->accept();
}

void EffectKnob::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(rect(), effectpalette::kKnobFace);
    p.setPen(effectpalette::kKnobLight);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(effectpalette::kKnobShade);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    // The grip line across the middle marks the value the knob points at.
    p.setPen(effectpalette::kKnobGrip);
    if (axis_ == Axis::Vertical) {
        const int mid = height() / 2;
        p.drawLine(2, mid, width() - 3, mid);
    } else {
        const int mid = width() / 2;
        p.drawLine(mid, 2, mid, height() - 3);
    }
}

}  // namespace velmora
