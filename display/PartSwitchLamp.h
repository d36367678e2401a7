#pragma once
// PartSwOn: the lamp at the head of a channel strip, which is also the part
// switch. The note-on lamp is a layer over the switch's own picture; putting
// the layer out shows the switch's picture again.
//
// UI thread only.

#include <QImage>
#include <QWidget>

namespace velmora {

class PartSwitchLamp : public QWidget {
    Q_OBJECT
public:
    PartSwitchLamp(int index, QWidget* parent);

    int index() const { return index_; }
    void setLit(bool lit);  // the lit-lamp layer (PartSw1) on or off
    bool lit() const { return lit_; }

signals:
    // Any button; the part switch decides between mute (left) and solo.
    void pressed(int index, Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    int index_;
    bool lit_ = false;
};

}  // namespace velmora
