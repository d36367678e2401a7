#include "display/TransportButton.h"

#include <QMouseEvent>
#include <QPainter>

namespace velmora {

TransportButton::TransportButton(TransportButtonKind kind, const QString& toolTip, QWidget* parent)
    : QWidget(parent), kind_(kind) {
    setFixedSize(TheArtwork().buttonFaces[0].size());
    setToolTip(toolTip);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TransportButton::setPlayPicture(PlayPicture picture) {
    if (picture == playPicture_) return;
    playPicture_ = picture;
    update();
}

void TransportButton::paintEvent(QPaintEvent*) {
    const Artwork& art = TheArtwork();
    const QImage& face = kind_ == TransportButtonKind::Play ? art.playPic[playPicture_ == PlayPicture::Playing ? 1 : 0]
                                                            : art.buttonFaces[static_cast<int>(kind_)];
    QPainter p(this);
    // A held button sinks by one pixel.
    p.fillRect(rect(), QColor(20, 22, 25));
    p.drawImage(down_ ? QPoint(1, 1) : QPoint(0, 0), face);
}

void TransportButton::mousePressEvent(QMouseEvent* e) {
    down_ = true;
    update();
    emit pressed(e->button());
}

void TransportButton::mouseReleaseEvent(QMouseEvent* e) {
    const bool inside = rect().contains(e->position().toPoint());
    down_ = false;
    update();
    emit released(e->button());
    if (inside && e->button() == Qt::LeftButton) emit clicked();
}

}  // namespace velmora
