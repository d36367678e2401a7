#include "display/DisplayLayout.h"

#include <cmath>

namespace velmora {

int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }


namespace {

// Left edge of each key within its 28-pixel octave, from C to B.
constexpr std::array<int, 12> kKeyLeft{0, 2, 4, 6, 8, 12, 14, 16, 18, 20, 22, 24};
constexpr int kKeyboardLeft = 199;
constexpr int kOctaveWidth = 28;
constexpr int kKeyMarkWidth = 3;

int KeyLeft(int note) { return kKeyboardLeft + kOctaveWidth * (note / 12) + kKeyLeft[note % 12]; }

}  // namespace

bool IsBlackKey(int note) {
    switch (note % 12) {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}

PixelRect KeyMarkRect(int channel, int note) {
    if (IsBlackKey(note)) return {KeyLeft(note), 19 * channel - 4, kKeyMarkWidth, 9};
    return {KeyLeft(note), 19 * channel + 6, kKeyMarkWidth, 5};
}

PixelRect BlackKeyEdgeRect(int channel, int note) {
    const PixelRect mark = KeyMarkRect(channel, note);
    return {mark.left, mark.top, 1, mark.height - 1};
}

PixelRect DialKnobRect(int column, int channel) { return {18 * column - 15, 19 * channel - 4, 15, 15}; }

PixelRect DialMarkRect(int column, int channel, int value) {
    // 240 degrees at 0 down to -57.7 at 127, five pixels from the centre; the
    // screen's y axis points down, hence the minus on the sine.
    constexpr double kPi = 3.141592;
    const double angle = (240.0 - 2.34375 * value) * kPi / 180.0;
    const int s = RoundHalfEven(5.0 * std::sin(angle));
    const int c = RoundHalfEven(5.0 * std::cos(angle));
    return {18 * column - 9 + c, 19 * channel + 2 - s, 3, 3};
}

int NextMeterShown(int shown, int target) {
    const int rise = target - shown;
    if (rise >= 2 && rise <= 16) return shown + 2;
    return target;
}

void AddToBalance(BalanceSums& sums, int level, int pan) {
    const double m = level;
    const double p = (pan - 64) / 64.0;
    sums.left += m / 2 - m * p;
    sums.right += m / 2 + m * p;
}

BalanceSums ScaleBalance(BalanceSums sums) {
    BalanceSums out{sums.left * 10, sums.right * 10};
    if (out.left > 1600) out.left = 1600;
    if (out.right > 1600) out.right = 1600;
    return out;
}

std::string TempoText(int32_t microsecondsPerQuarter) {
    if (microsecondsPerQuarter <= 0) return {};
    return std::to_string(60000000 / microsecondsPerQuarter);
}

int CpuShownPercent(int usage) {
    if (usage < 0) return 0;
    return usage / 10 * 10;
}

int CpuBarWidth(int shownPercent) { return RoundHalfEven(shownPercent * 9.6 / kTwipsPerPixel); }

std::array<int, 4> TimeDigits(int32_t seconds) {
    if (seconds < 0) seconds = 0;
    int32_t high = seconds / 60;  // minutes, or hours from 100 minutes on
    int32_t low = seconds - 60 * high;
    if (TimeShowsHours(seconds)) {
        high = seconds / 3600;
        low = (seconds / 60) % 60;
    }
    return {static_cast<int>(high / 10), static_cast<int>(high % 10), static_cast<int>(low / 10),
            static_cast<int>(low % 10)};
}

int32_t QuarterOf(int32_t tick, int32_t timeBase) {
    if (timeBase <= 0 || tick < 0) return 0;
    return tick / timeBase;
}

BarBeat BarBeatOf(int32_t quarter, int32_t quartersPerBar) {
    if (quartersPerBar <= 0) quartersPerBar = 1;
    const int32_t bar = quarter / quartersPerBar;
    return {bar, quarter - bar * quartersPerBar + 1};
}

std::array<int, 6> PositionDigits(BarBeat p) {
    return {static_cast<int>(p.bar / 1000), static_cast<int>(p.bar / 100 % 10), static_cast<int>(p.bar / 10 % 10),
            static_cast<int>(p.bar % 10), static_cast<int>(p.beat / 10), static_cast<int>(p.beat % 10)};
}

PixelRect LevelCellRect(int channel, int row) { return {7 * channel - 4, 59 - 3 * row, 6, 3}; }

PixelRect DotCellRect(int column, int row) { return {7 * column - 4, 3 * row + 12, 6, 3}; }

RowSpan LevelColumnChange(int from, int to) {
    if (to > from) {
        // A column at level L shows rows 0..L lit, so a rise from 0 lights row 0 too.
        return {from, to, true};
    }
    if (to < from) {
        // Falling to 0 clears row 0 as well: level 0 shows no lit row.
        return {to == 0 ? 0 : to + 1, from, false};
    }
    return {};
}

int BalanceBarWidth(double twips) {
    if (twips <= 0) return 0;
    return RoundHalfEven(twips / kTwipsPerPixel);
}

}  // namespace velmora
