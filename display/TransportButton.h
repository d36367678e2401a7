#pragma once
// One of the eight transport buttons of the control panel (CMD_Play ...).
// The handlers of the transport belong to the control window; the button only
// reports presses, releases and clicks and shows its face.
//
// UI thread only.

#include "display/Artwork.h"

#include <QWidget>

namespace velmora {

class TransportButton : public QWidget {
    Q_OBJECT
public:
    TransportButton(TransportButtonKind kind, const QString& toolTip, QWidget* parent);

    // CMD_Play only: PlayPic(0) while stopped or paused, PlayPic(1) while playing.
    void setPlayPicture(int which);
    int playPicture() const { return playPicture_; }

signals:
    void pressed(Qt::MouseButton button);
    void released(Qt::MouseButton button);
    void clicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TransportButtonKind kind_;
    int playPicture_ = 0;
    bool down_ = false;
};

}  // namespace velmora
