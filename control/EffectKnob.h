#pragma once
// A knob of the effect page (EQ_Slide, EffectSlide): a small cap that the
// user drags along its slot. It only reports the pointer, in twips within
// the knob as the page's drag rules count; the page decides where it goes.
//
// UI thread only.

#include "display/DragKnob.h"

namespace velmora {

class EffectKnob : public DragKnob {
    Q_OBJECT
public:
    using Axis = DragKnob::Axis;

    EffectKnob(int index, Axis axis, QWidget* parent);

    int index() const { return index_; }
    // The knob's place on the page in twips: top for a vertical knob, left
    // for a horizontal one. The widget sits at the nearest pixel.
    int positionTwips() const { return position_; }
    void setPositionTwips(int twips);

signals:
    // The pointer along the knob's axis, in twips within the knob.
    void pressed(int index, int pointerTwips);
    void moved(int index, int pointerTwips);
    void released(int index);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int index_;
    Axis axis_;
    int position_ = 0;
    int crossTwips_ = 0;  // the fixed coordinate (left of a vertical knob, top of a horizontal one)
};

}  // namespace velmora
