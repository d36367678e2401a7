#include "display/InstrumentLabel.h"

#include <QMouseEvent>

namespace velmora {

InstrumentLabel::InstrumentLabel(int index, QWidget* parent) : QLabel(parent), index_(index) {}

void InstrumentLabel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) emit rightPressed(index_, e->globalPosition().toPoint());
    QLabel::mousePressEvent(e);
}

}  // namespace velmora
