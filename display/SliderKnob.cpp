#include "display/SliderKnob.h"

#include "display/Artwork.h"
#include "display/DisplayLayout.h"
#include "display/PanelGeometry.h"

#include <QPainter>


namespace velmora {


SliderKnob::SliderKnob(QWidget* parent) : DragKnob(Axis::Horizontal, parent) {
    connect(this, &DragKnob::pointerPressed, this, &SliderKnob::pressed);
    connect(this, &DragKnob::pointerMoved, this, &SliderKnob::moved);
    connect(this, &DragKnob::pointerReleased, this, &SliderKnob::released);
    setFixedSize(geometry::kSliderKnobWidth, geometry::kSliderKnobHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setLeftTwips(kKnobLeftMin);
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


}  // namespace velmora
