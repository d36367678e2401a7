#pragma once
// MeterBasePic: seven dial columns (Vol, Pan, Exp, Pit, Mod, Rev, Cho) per
// channel. A dial is redrawn by covering it with the plain knob and drawing
// the mark for the new value; the picture keeps what is drawn on it.
//
// UI thread only.

#include "display/PictureBox.h"

namespace velmora {

class MeterPanel : public PictureBox {
    Q_OBJECT
public:
    explicit MeterPanel(QWidget* parent);
    // Dial column 1..7 of channel 1..16 pointing at value 0..127.
    void drawDial(int column, int channel, int value);
};

}  // namespace velmora
