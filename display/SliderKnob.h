#pragma once
// Picture3: the knob of the position slider. Its left edge is kept in twips
// (2100..8920) as the transport computes it and shown at 15 twips per pixel.
// The drag rules belong to the control window, which gets the pointer's x
// within the knob in twips.
//
// UI thread only.

#include "display/DragKnob.h"

namespace velmora {

class SliderKnob : public DragKnob {
    Q_OBJECT
public:
    explicit SliderKnob(QWidget* parent);

    void setLeftTwips(int twips);
    int leftTwips() const { return leftTwips_; }

signals:
    void pressed(int xTwips, Qt::MouseButton button);
    void moved(int xTwips);
    void released(int xTwips, Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int leftTwips_ = 0;
};

}  // namespace velmora
