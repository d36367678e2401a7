#include "display/LevelBar.h"

#include <QPainter>

namespace velmora {

LevelBar::LevelBar(const QColor& colour, int height, QWidget* parent) : QWidget(parent), colour_(colour) {
    resize(0, height);
    hide();
}

void LevelBar::setBarWidth(int width) {
    if (width < 0) width = 0;
    if (width == width_) return;
    width_ = width;
    resize(width, height());
    setVisible(width > 0);
}

void LevelBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colour_);
}

}  // namespace velmora
