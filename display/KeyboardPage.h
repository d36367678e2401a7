#pragma once
// KeyBoradWnd: the sixteen channel strips with their keyboards and the status
// row. Key marks are drawn into the picture's kept image, so they survive any
// repaint by the window system and the shown twins stay true.
//
// The page shows what it is told (a meter, a name, a count) and reports
// presses on its lamps and labels; its labels and bars stay its own.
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

    // ---- a strip, `index` 0..15 ----
    void showMeter(int index, int barWidth);                     // VolMeters
    void showInstrument(int index, const QString& name);         // InstLabels, narrowed to fit
    void showBank(int index, int msb);                           // BankLabels
    void showMap(int index, int lsb);                            // MapLabels
    void setInstrumentMuted(int index, bool muted);              // fore colour 0xC0C0C0 or black
    void setLampLit(int index, bool lit);                        // PartSwOn's note-on layer

    // ---- the status row ----
    void showNoteCount(int count, int barWidth);  // NoteKZ and NoteOnPic
    void showTempo(const QString& text);          // BPMLabel
    void showTimeBase(const QString& text);       // TBLabel
    void showBeat(const QString& text);           // BeatLabel
    void showCpuLoad(int percent, int barWidth);  // CPULoadCap and CPULoadPic

    // Every strip back in its place, named `name` in the plain face with an
    // empty meter (channel 10 "DrumSet"); the note and processor bars empty.
    void ResetStrips(const QString& name);

    // The labels, bars and lamps, for tests that read or press them.
    struct TestParts {
        std::array<PartSwitchLamp*, 16> PartSwOn;
        std::array<InstrumentLabel*, 16> InstLabels;
        std::array<QLabel*, 16> BankLabels;
        std::array<QLabel*, 16> MapLabels;
        std::array<LevelBar*, 16> VolMeters;
        QLabel* NoteKZ;
        LevelBar* NoteOnPic;
        QLabel* TBLabel;
        QLabel* BeatLabel;
        QLabel* BPMLabel;
        QLabel* CPULoadCap;
        LevelBar* CPULoadPic;
    };
    TestParts testParts() const;

signals:
    void partSwitchPressed(int index, Qt::MouseButton button);
    void instrumentLabelRightPressed(int index, QPoint globalPos);

private:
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
