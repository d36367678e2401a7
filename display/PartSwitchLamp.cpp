#include "display/PartSwitchLamp.h"

#include "display/Artwork.h"

#include <QMouseEvent>
#include <QPainter>

namespace velmora {

PartSwitchLamp::PartSwitchLamp(int index, QWidget* parent) : QWidget(parent), index_(index) {
    setFixedSize(TheArtwork().lampOff.size());
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PartSwitchLamp::setLit(bool lit) {
    if (lit == lit_) return;
    lit_ = lit;
    update();
}

void PartSwitchLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, TheArtwork().lampOff);
    if (lit_) p.drawImage(0, 0, TheArtwork().lampOn);
}

void PartSwitchLamp::mousePressEvent(QMouseEvent* e) { emit pressed(index_, e->button()); }

}  // namespace velmora
