#include "control/EffectKnob.h"

#include <QPainter>

#include "control/EffectPalette.h"
#include "control/KnobPositions.h"

namespace velmora {

EffectKnob::EffectKnob(int index, Axis axis, QWidget* parent) : DragKnob(axis, parent), index_(index), axis_(axis) {
    connect(this, &DragKnob::pointerPressed, this, [this](int twips, Qt::MouseButton) { emit pressed(index_, twips); });
    connect(this, &DragKnob::pointerMoved, this, [this](int twips) { emit moved(index_, twips); });
    connect(this, &DragKnob::pointerReleased, this, [this](int, Qt::MouseButton) { emit released(index_); });
    if (axis_ == Axis::Vertical) {
        setFixedSize(kEqKnobWidthPx, TwipsToPixels(kEqKnobHeight));
        setObjectName(QStringLiteral("EQ_Slide"));
    } else {
        setFixedSize(TwipsToPixels(kEffectKnobWidth), kEffectKnobHeightPx);
        setObjectName(QStringLiteral("EffectSlide"));
    }
    setCursor(axis_ == Axis::Vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
}

void EffectKnob::setPositionTwips(int twips) {
    position_ = twips;
    if (axis_ == Axis::Vertical) {
        move(x(), TwipsToPixels(twips));
    } else {
        move(TwipsToPixels(twips), y());
    }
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
