#include "display/DragKnob.h"

#include <QMouseEvent>

#include "platform/Twips.h"

namespace velmora {

DragKnob::DragKnob(Axis axis, QWidget* parent) : QWidget(parent), axis_(axis) {}

int DragKnob::pointerTwips(const QMouseEvent* e) const {
    const QPointF p = e->position();
    return PointerToTwips(axis_ == Axis::Vertical ? p.y() : p.x());
}

void DragKnob::mousePressEvent(QMouseEvent* e) {
    emit pointerPressed(pointerTwips(e), e->button());
    e->accept();
}

void DragKnob::mouseMoveEvent(QMouseEvent* e) {
    emit pointerMoved(pointerTwips(e));
    e->accept();
}

void DragKnob::mouseReleaseEvent(QMouseEvent* e) {
    emit pointerReleased(pointerTwips(e), e->button());
    e->accept();
}

}  // namespace velmora
