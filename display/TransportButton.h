#pragma once
// One of the eight transport buttons of the control panel (CMD_Play ...).
// The handlers of the transport belong to the control window; the button only
// reports presses, releases and clicks and shows its face.
//
// UI thread only.

#include "display/Artwork.h"
#include "playback/PlayerView.h"

#include <QWidget>

namespace velmora {

class TransportButton : public QWidget {
    Q_OBJECT
public:
    TransportButton(TransportButtonKind kind, const QString& toolTip, QWidget* parent);

    // CMD_Play only: the face of the stopped or the playing song.
    void setPlayPicture(PlayPicture picture);
    PlayPicture playPicture() const { return playPicture_; }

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
    PlayPicture playPicture_ = PlayPicture::Stopped;
    bool down_ = false;
};

}  // namespace velmora
