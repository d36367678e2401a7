#pragma once
// Layout arithmetic of the two windows, as plain functions of values: where a
// key mark, a dial mark, a digit cell or a level segment lies, and how wide a
// bar is. The painters call these; the tests call them directly.
// All coordinates are pixels in the coordinates of the picture they belong to.

#include <array>
#include <cstdint>
#include <string>

#include "platform/Twips.h"
#include "playback/SliderMath.h"

namespace velmora {

struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

// Rounds to the nearest integer with halves going to the even neighbour, the
// rounding every displayed conversion uses.
int RoundHalfEven(double v);


// ---- keyboard page -------------------------------------------------------

enum class KeyPart { Mark, BlackEdge };

bool IsBlackKey(int note);
// The mark of note 0..127 on the keyboard of channel 1..16, in KeyBoradWnd.
// Notes 120..127 lie beyond the 480-pixel page and are clipped by the painter.
PixelRect KeyMarkRect(int channel, int note);
// The lighter left column of a released black key (its top row down to one
// row above its bottom row).
PixelRect BlackKeyEdgeRect(int channel, int note);

// The plain knob of dial column 1..7 of channel 1..16 in MeterBasePic.
PixelRect DialKnobRect(int column, int channel);
// The 3 x 3 white mark that points at value 0..127.
PixelRect DialMarkRect(int column, int channel, int value);

// One drawing pass of a channel meter: climbs two steps at a time, falls at once.
int NextMeterShown(int shown, int target);
// Pixel width of the 105 x 2 level bar.
inline int VolMeterWidth(int level) { return 7 * level; }

// The balance sums of one pass, before and after scaling.
struct BalanceSums {
    double left = 0;
    double right = 0;
};
// Adds a channel at level m with pan 0..127 (64 centre).
void AddToBalance(BalanceSums& sums, int level, int pan);
// Multiplied by 10 and capped at 1600 (no lower limit), ready for the bars.
BalanceSums ScaleBalance(BalanceSums sums);

inline int NoteCountBarWidth(int notes) { return notes < 0 ? 0 : (notes > 64 ? 64 : notes); }

// Whole beats per minute, rounded down; empty before the first tempo change.
std::string TempoText(int32_t microsecondsPerQuarter);

// ---- CPU field -----------------------------------------------------------

// The shown percentage: rounded down to a multiple of ten.
int CpuShownPercent(int usage);
// 9.6 twips (0.64 pixels) per percent, 64 pixels at 100, rounded to pixels.
int CpuBarWidth(int shownPercent);

// ---- control-window panel -------------------------------------------------

// Top left corner of digit d's cell in the digit strip CharPic.
inline int DigitCellLeft(int digit) { return 12 * digit; }
inline constexpr int kDigitWidth = 11;
inline constexpr int kDigitHeight = 14;

// Minutes and seconds as four digits: tens of minutes, minutes, tens of
// seconds, seconds. From 100 minutes on, which two minute places cannot
// hold, the same places show hours and minutes, and the field's separator
// turns from a colon into an "h" (188 minutes 35 seconds: "03h08"). The
// leading digit is not reduced: 100 hours give 10.
std::array<int, 4> TimeDigits(int32_t seconds);
inline constexpr int32_t kHoursShownFrom = 100 * 60;
inline bool TimeShowsHours(int32_t seconds) { return seconds >= kHoursShownFrom; }
inline constexpr std::array<int, 4> kElapsedDigitX{3, 13, 31, 41};
inline constexpr std::array<int, 4> kTotalDigitX{65, 75, 93, 103};
// The separators between the two pairs, where the colon or the "h" stands.
inline constexpr int kElapsedSeparatorX = 26;
inline constexpr int kTotalSeparatorX = 88;

// Bar (from 0) and beat (from 1) of quarter q, counting quarter notes whatever
// the denominator. quartersPerBar 0 is taken as 1.
struct BarBeat {
    int32_t bar = 0;
    int32_t beat = 1;
};
int32_t QuarterOf(int32_t tick, int32_t timeBase);  // 0 when timeBase is 0
BarBeat BarBeatOf(int32_t quarter, int32_t quartersPerBar);
// Thousands, hundreds, tens, units of the bar, tens and units of the beat.
std::array<int, 6> PositionDigits(BarBeat position);
inline constexpr std::array<int, 6> kCurrentPosDigitX{5, 15, 25, 35, 50, 60};
inline constexpr std::array<int, 6> kEndPosDigitX{80, 90, 100, 110, 125, 135};

// Level display: column of channel 1..16, row 0..15.
PixelRect LevelCellRect(int channel, int row);
// A dot of the dot picture, column 1..16, row 1..16.
PixelRect DotCellRect(int column, int row);
// Which rows of a column change when its level goes from `from` to `to`, and
// whether they become lit. Empty when nothing changes.
struct RowSpan {
    int first = 0;  // lowest row
    int last = -1;  // highest row; last < first: nothing
    bool lit = false;
};
RowSpan LevelColumnChange(int from, int to);

// Width in pixels of a balance bar for a value in twips (1600 fills 107).
int BalanceBarWidth(double twips);

// Slider knob: its left edge moves over kKnobLeftMin..kKnobLeftMax twips
// (playback/SliderMath.h, with the arithmetic of the transport).

}  // namespace velmora
