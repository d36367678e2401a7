#pragma once
// KeyBoradWnd: the sixteen channel strips with their keyboards and the status
// row. Key marks are drawn into the picture's kept image, so they survive any
// repaint by the window system and the shown twins stay true.
//
// UI thread only.

#include "display/PictureBox.h"

#include <array>

class QLabel;

namespace velmora {

class InstrumentLabel;
class LevelBar;
class PartSwitchLamp;

class KeyboardPage : public PictureBox {
    Q_OBJECT
public:
    explicit KeyboardPage(QWidget* parent);

    // A sounding key in blue, a released one back in its own colours.
    void paintKey(int channel, int note, bool sounding);

    std::array<PartSwitchLamp*, 16> PartSwOn{};
    std::array<InstrumentLabel*, 16> InstLabels{};
    std::array<QLabel*, 16> BankLabels{};
    std::array<QLabel*, 16> MapLabels{};
    std::array<LevelBar*, 16> VolMeters{};
    QLabel* NoteKZ = nullptr;
    LevelBar* NoteOnPic = nullptr;
    QLabel* TBLabel = nullptr;
    QLabel* BeatLabel = nullptr;
    QLabel* BPMLabel = nullptr;
    QLabel* CPULoadCap = nullptr;
    LevelBar* CPULoadPic = nullptr;
};

}  // namespace velmora
