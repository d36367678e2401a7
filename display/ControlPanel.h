#pragma once
// CTLBase: the panel of the control window, 618 x 124. The upper part is a
// liquid-crystal display (times, positions, texts, the sound-module marks, the
// 16-column level display with the L/R balance bars); the lower part carries
// the transport buttons and the position slider knob.
//
// The panel repaints single digit cells and level cells, never whole fields:
// a refresh that finds nothing changed draws nothing.
//
// UI thread only. It reads PanelState (written by the sequencer thread) on the
// refresh timer and the meter twins of the drawing pass; it never blocks the
// sequencer and never reads the song.

#include "display/EventYield.h"
#include "display/PictureBox.h"
#include "playback/ChannelState.h"
#include "playback/PanelState.h"

#include <QTimer>

#include <array>
#include <string>

class QLabel;

namespace velmora {

class SliderKnob;
class TransportButton;

// What the play request knows once a song is loaded (UI thread values).
struct SongTotals {
    int32_t lengthSec = 0;      // SongLengthSec
    int32_t endTick = 0;        // SongLengthMs converted to ticks
    int32_t timeBase = 0;       // TimeBase, ticks per quarter note
    int32_t quartersPerBar = 4; // QuartersPerBar, from the time signature
};

class ControlPanel : public PictureBox {
    Q_OBJECT
public:
    ControlPanel(PanelState& panel, const ChannelShown& shown, QWidget* parent);

    void setYield(EventYield yield) { yield_ = std::move(yield); }

    // Digit d of CharPic at column x of TimePic or PosPic; records it as shown
    // when x is an elapsed-time or current-position place.
    void PaintDigit(PictureBox* target, int x, int d);
    // The CTLSet2 refresh: info line, elapsed time, current position.
    void RefreshPanel();
    // 00:00 and 0000.00 after the Stop button; the totals stay.
    void ResetPanelDigits();
    // Total time and end position, once per song; also takes the song's time
    // base and bar length for the position refresh.
    void PaintTotals(const SongTotals& totals);
    // Every digit place shows 0 (the strip layout at start-up).
    void PaintAllDigitsZero();

    // Level display and balance bars, from the drawing pass.
    void UpdateLevelColumn(int channel, int oldLevel, int newLevel);
    void UpdateBalanceBars(double left, double right);

    // Dot pictures: a picture message shows 50 ms later and stays 3 seconds
    // after the last one. PollDotPicture notices new messages of the engine.
    void ScheduleDotPicture();
    void PollDotPicture();
    bool dotPictureShowing() const { return dotPictureShowing_; }
    // The tick of GSDisp (public so tests step it without real time).
    void GSDispTimer();

    // Sound-module marks. ClearModuleMarks also empties the mode text and the
    // three flags in PanelState; the play request calls it while the
    // sequencer is stopped, so the UI thread is then their only writer.
    void PaintModuleMarks();
    void ClearModuleMarks();

    PictureBox* TimePic = nullptr;
    PictureBox* PosPic = nullptr;
    QLabel* TitleCap = nullptr;
    QLabel* FileNameCap = nullptr;
    QLabel* FormatCap = nullptr;
    QLabel* MIDIName = nullptr;
    PictureBox* MIDIMark = nullptr;
    PictureBox* EQ = nullptr;
    PictureBox* L_Level = nullptr;
    PictureBox* R_Level = nullptr;
    QTimer* GSDisp = nullptr;
    TransportButton* CMD_Play = nullptr;
    TransportButton* CMD_Stop = nullptr;
    TransportButton* CMD_Pause = nullptr;
    TransportButton* CMD_REW = nullptr;
    TransportButton* CMD_FF = nullptr;
    TransportButton* CMD_Prev = nullptr;
    TransportButton* CMD_Next = nullptr;
    TransportButton* CMD_Start = nullptr;
    SliderKnob* Picture3 = nullptr;

    // What the digit places show (tests and the winding display read them).
    const std::array<int, 4>& timeDigitsShown() const { return timeDigitsShown_; }
    const std::array<int, 6>& posDigitsShown() const { return posDigitsShown_; }

private:
    void paintLevelRows(int channel, int first, int last, bool lit);
    void paintBalanceBar(PictureBox* bar, double value, int innerLeft);

    PanelState& panel_;
    const ChannelShown& shown_;
    EventYield yield_ = YieldToEventLoop;

    int32_t timeBase_ = 0;
    int32_t quartersPerBar_ = 4;

    bool panelPainted_ = false;  // PanelPainted
    int32_t elapsedShown_ = 0;   // ElapsedShown
    int32_t quarterShown_ = 0;   // QuarterShown
    uint32_t infoVersionSeen_ = 0;
    std::string infoShown_;      // InfoShown
    uint32_t midiNameVersionSeen_ = 0;
    std::array<int, 4> timeDigitsShown_{11, 11, 11, 11};  // 11: a value no digit has
    std::array<int, 6> posDigitsShown_{};

    double leftLevelShown_ = 0;
    double rightLevelShown_ = 0;
    bool dotPictureShowing_ = false;  // DotPictureShowing
    int32_t dotPictureCountSeen_ = 0;
};

}  // namespace velmora
