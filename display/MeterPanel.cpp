#include "display/MeterPanel.h"

#include "display/Artwork.h"
#include "display/DisplayLayout.h"

namespace velmora {

MeterPanel::MeterPanel(QWidget* parent) : PictureBox(TheArtwork().meterBackground, parent) {}

void MeterPanel::drawDial(int column, int channel, int value) {
    const PixelRect k = DialKnobRect(column, channel);
    copyFrom(k.left, k.top, TheArtwork().knob, TheArtwork().knob.rect());
    const PixelRect m = DialMarkRect(column, channel, value);
    fill(QRect(m.left, m.top, m.width, m.height), Qt::white);
}

}  // namespace velmora
