#include "app/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/ProgramIconSvg.h"

namespace velmora {

QByteArray ProgramIconSvg() { return QByteArray(kProgramIconSvg); }

namespace {

// The SVG's picture on its 64-unit grid.
QPixmap PaintIcon(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    const QColor navy(0x1b, 0x2a, 0x4a);
    p.setPen(Qt::NoPen);
    p.setBrush(navy);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    p.setBrush(QColor(0xf4, 0xf4, 0xf4));
    p.drawRoundedRect(QRectF(8, 36, 48, 20), 2, 2);
    p.setBrush(navy);
    for (int x : {14, 22, 34, 42, 49}) p.drawRect(QRectF(x, 36, 4, 12));
    p.setPen(QPen(navy, 1));
    p.drawLine(QLineF(20, 48, 20, 56));
    p.drawLine(QLineF(30, 36, 30, 56));
    p.drawLine(QLineF(40, 48, 40, 56));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5e, 0xc8, 0xff));
    p.drawRect(QRectF(35, 8, 3, 18.5));
    p.drawRect(QRectF(20, 12.5, 3, 17));
    p.drawPolygon(QPolygonF({QPointF(20, 12.5), QPointF(38, 8), QPointF(38, 12), QPointF(20, 16.5)}));
    p.drawEllipse(QPointF(33, 26.5), 5, 4);
    p.drawEllipse(QPointF(18, 29.5), 5, 4);
    return pm;
}

}  // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) icon.addPixmap(PaintIcon(size));
    return icon;
}

}  // namespace velmora
