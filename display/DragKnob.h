#pragma once
// A knob the user drags with the pointer: the position slider's knob and the
// effect page's knobs. It reports the pointer along its axis in twips within
// the knob (platform/Twips.h), on press, move and release; where the knob
// goes is its owner's rule.
//
// UI thread only.

#include <QWidget>

namespace velmora {

class DragKnob : public QWidget {
    Q_OBJECT
public:
    enum class Axis { Horizontal, Vertical };
    DragKnob(Axis axis, QWidget* parent);
    Axis axis() const { return axis_; }

signals:
    void pointerPressed(int twips, Qt::MouseButton button);
    // Qt delivers moves to the pressed widget only while a button is held.
    void pointerMoved(int twips);
    void pointerReleased(int twips, Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int pointerTwips(const QMouseEvent* e) const;

    Axis axis_;
};

}  // namespace velmora
