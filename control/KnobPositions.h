#pragma once
// Where the effect page's knobs sit and what value a position means. The page
// is laid out in twips (15 per pixel); the knobs keep their place in twips so
// these rules hold exactly, and only the widgets round to pixels.
//
// The two directions are deliberately not inverses of each other: a knob
// placed from a value and read back without moving can show a neighbouring
// value (an effect value of 127 reads back as 129). Users' saved settings
// depend on both rules as they stand, so each keeps its own formula.

#include <cstdint>
#include <string>

namespace velmora {

// Equaliser knobs: vertical, 180 twips high, in slots 1575 high from top 720.
inline constexpr int kEqKnobHeight = 180;
inline constexpr int kEqSlotTop = 720;
inline constexpr int kEqSlotHeight = 1575;
inline constexpr int kEqTopMin = 720;
inline constexpr int kEqTopMax = 2125;
inline constexpr int kEqResetTop = 1430;  // where "初期値" puts every knob
inline constexpr int kEqFirstLeft = 440;
inline constexpr int kEqLeftStep = 360;

// Effect knobs: horizontal, 180 twips wide, on bars 2775 wide from left 4920.
inline constexpr int kEffectKnobWidth = 180;
inline constexpr int kEffectBarLeft = 4920;
inline constexpr int kEffectBarWidth = 2775;
inline constexpr int kEffectLeftMin = 4920;
inline constexpr int kEffectLeftMax = 7490;
// The position that reads as value 60 below zero; it lies left of the stop,
// so the left stop reads 2 and the right stop 255.
inline constexpr int kEffectReadOrigin = 4290;
inline constexpr int kEffectNeutral = 127;  // an offset of value - 127 = 0

// Floor division for the rules below; they are exact rationals, and doing
// them in integers avoids a float landing just under a whole number.
constexpr int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

constexpr int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Top edge (twips) after a drag step: the pointer moved by y - origin.
constexpr int EqTopAfterDrag(int top, int pointerY, int origin) {
    return ClampInt(top + pointerY - origin, kEqTopMin, kEqTopMax);
}

// Gain of a knob whose top edge is `top`: 720 gives +128, 2125 gives -128.
constexpr int EqGainFromTop(int top) {
    // -floor((top - 720) / (1575 - 180) * 255 - 128)
    const int64_t span = kEqSlotHeight - kEqKnobHeight;
    return static_cast<int>(-FloorDiv(int64_t{top - kEqSlotTop} * 255 - 128 * span, span));
}

// Top edge that shows `gain` when settings are restored; 0 gives 1412.
constexpr int EqTopFromGain(int gain) {
    // floor((1575 - 180) / 256 * (127 - gain) + 720)
    const int64_t span = kEqSlotHeight - kEqKnobHeight;
    return static_cast<int>(FloorDiv(span * (127 - gain) + int64_t{kEqSlotTop} * 256, 256));
}

// Left edge (twips) after a drag step.
constexpr int EffectLeftAfterDrag(int left, int pointerX, int origin) {
    return ClampInt(left + pointerX - origin, kEffectLeftMin, kEffectLeftMax);
}

// Stored offset value of a knob whose left edge is `left` (2..255 on the bar).
constexpr int EffectValueFromLeft(int left) {
    // floor((left - 4290) / (2775 - 180) * 256 - 60)
    const int64_t span = kEffectBarWidth - kEffectKnobWidth;
    return static_cast<int>(FloorDiv(int64_t{left - kEffectReadOrigin} * 256 - 60 * span, span));
}

// Left edge that shows `value` when settings are restored; 127 gives 6207.
constexpr int EffectLeftFromValue(int value) {
    // floor((2775 - 180) * (value / 256) + 4920)
    const int64_t span = kEffectBarWidth - kEffectKnobWidth;
    return static_cast<int>(FloorDiv(span * value + int64_t{kEffectBarLeft} * 256, 256));
}

// The caption of an effect value: the offset it applies, value - 127, with a
// leading blank when not negative (" 0" at neutral, "-1", " 128"), so the
// digits line up under the title.
std::string EffectCaption(int value);

}  // namespace velmora
