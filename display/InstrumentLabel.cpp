#include "display/InstrumentLabel.h"

#include <QFontMetrics>
#include <QMouseEvent>

#include <algorithm>

namespace velmora {

InstrumentLabel::InstrumentLabel(int index, QWidget* parent) : QLabel(parent), index_(index) {}

void InstrumentLabel::setInstrumentName(const QString& name) {
    QFont f = font();
    f.setStretch(QFont::Unstretched);
    const int room = contentsRect().width() - indent();
    const int wide = QFontMetrics(f).horizontalAdvance(name);
    if (wide > room && room > 0) {
        // Stretch is a percentage; one point below the exact ratio leaves
        // room for the rounding of glyph advances.
        f.setStretch(std::max<int>(QFont::ExtraCondensed, room * 100 / wide - 1));
        // A font whose stretch cannot change goes down in size instead.
        while (QFontMetrics(f).horizontalAdvance(name) > room && f.pixelSize() > 6) f.setPixelSize(f.pixelSize() - 1);
    }
    if (f != font()) setFont(f);
    setText(name);
}

void InstrumentLabel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) emit rightPressed(index_, e->globalPosition().toPoint());
    QLabel::mousePressEvent(e);
}

}  // namespace velmora
