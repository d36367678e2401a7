#include "display/SliderKnob.h"

#include "display/Artwork.h"
#include "display/DisplayLayout.h"
#include "display/PanelGeometry.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace velmora {

namespace {
int XTwips(const QMouseEvent* e) { return static_cast<int>(std::lround(e->position().x() * kTwipsPerPixel)); }
}  // namespace

SliderKnob::SliderKnob(QWidget* parent) : QWidget(parent) {
    setFixedSize(geometry::kSliderKnobWidth, geometry::kSliderKnobHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setLeftTwips(kSliderLeftMin);
}

void SliderKnob::setLeftTwips(int twips) {
    leftTwips_ = twips;
    const QPoint to(TwipsToPixels(twips), geometry::kSliderKnobTop);
    if (pos() != to) move(to);
}

void SliderKnob::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, TheArtwork().sliderKnob);
}

void SliderKnob::mousePressEvent(QMouseEvent* e) { emit pressed(XTwips(e), e->button()); }
void SliderKnob::mouseMoveEvent(QMouseEvent* e) { emit moved(XTwips(e)); }
void SliderKnob::mouseReleaseEvent(QMouseEvent* e) { emit released(XTwips(e), e->button()); }

}  // namespace velmora
