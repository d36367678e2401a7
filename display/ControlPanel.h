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
#include "playback/PlayerView.h"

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
    ControlPanel(const PanelState& panel, const ChannelShown& shown, QWidget* parent);

    void setYield(EventYield yield) { yield_ = std::move(yield); }

    // ---- the song's captions ----
    void showTitle(const QString& text);     // TitleCap
    void showFileName(const QString& text);  // FileNameCap
    void showFormat(const QString& text);    // FormatCap, until the info line changes it
    QString title() const;
    QString fileName() const;
    QString format() const;
    QString moduleName() const;  // MIDIName, the sound module's mode text

    // ---- the transport's faces ----
    void setPlayPicture(PlayPicture picture);  // CMD_Play
    PlayPicture playPicture() const;
    // The position slider's knob: its left edge in twips (2100..8920), and
    // whether it can be dragged (not before the first song is loaded).
    void setKnobLeft(int32_t leftTwips);
    int32_t knobLeft() const;
    void enablePositionSlider();
    bool positionSliderEnabled() const;

    // The four elapsed-time digits for song time `ms`, while winding.
    void PaintWindDigits(uint32_t ms);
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

    // Sound-module marks, painted from the three flags in PanelState.
    // ClearModuleMarks greys them and empties the mode text (a new song; the
    // engine has cleared the flags and the mode text first).
    void PaintModuleMarks();
    void ClearModuleMarks();

    // What the digit places show (tests and the winding display read them).
    const std::array<int, 4>& timeDigitsShown() const { return timeDigitsShown_; }
    const std::array<int, 6>& posDigitsShown() const { return posDigitsShown_; }

    // The drawn fields and the parts, for tests that read their pixels or
    // press them; the program itself goes through the operations above.
    struct TestParts {
        PictureBox* TimePic;
        PictureBox* PosPic;
        PictureBox* MIDIMark;
        PictureBox* EQ;
        PictureBox* L_Level;
        PictureBox* R_Level;
        QTimer* GSDisp;
        TransportButton* CMD_Play;
        TransportButton* CMD_Stop;
        TransportButton* CMD_Pause;
        TransportButton* CMD_REW;
        TransportButton* CMD_FF;
        TransportButton* CMD_Prev;
        TransportButton* CMD_Next;
        TransportButton* CMD_Start;
        SliderKnob* Picture3;
    };
    TestParts testParts() const;

signals:
    // The buttons and the knob, as the control window's handlers take them.
    void playReleased();   // MouseUp of CMD_Play
    void pauseReleased();  // MouseUp of CMD_Pause
    void stopReleased();   // MouseUp of CMD_Stop
    void startClicked();   // Click of CMD_Start
    void nextClicked();    // Click of CMD_Next
    void prevClicked();    // Click of CMD_Prev
    void windPressed(bool forward);  // MouseDown of CMD_FF (forward) or CMD_REW
    void windReleased();             // MouseUp of either
    // Picture3, with the pointer's x within the knob in twips.
    void knobPressed(int xTwips);
    void knobMoved(int xTwips);
    void knobReleased();

private:
    // Digit d of CharPic at column x of TimePic or PosPic; records it as shown
    // when x is an elapsed-time or current-position place.
    void PaintDigit(PictureBox* target, int x, int d);
    void paintLevelRows(int channel, int first, int last, bool lit);
    void paintBalanceBar(PictureBox* bar, double value, int innerLeft);
    // The colon of a time field, or the "h" of hours and minutes.
    void paintTimeSeparator(int x, bool hours);
    void paintElapsedDigits(int32_t seconds);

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

    const PanelState& panel_;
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
    bool elapsedHoursShown_ = false;  // the elapsed field's separator is an "h"
    bool totalHoursShown_ = false;
    std::array<int, 6> posDigitsShown_{};

    double leftLevelShown_ = 0;
    double rightLevelShown_ = 0;
    bool dotPictureShowing_ = false;  // DotPictureShowing
    int32_t dotPictureCountSeen_ = 0;
};

}  // namespace velmora
