#pragma once
// Where the controls sit on the two windows (pixels, parent coordinates).
// The artwork paints the glass and the frames behind these places, so the
// widgets and their background come from the same table.

#include "display/DisplayLayout.h"

namespace velmora::geometry {

// ---- control-window panel CTLBase, 618 x 124 -----------------------------
inline constexpr int kPanelWidth = 618;
inline constexpr int kPanelHeight = 124;
inline constexpr PixelRect kGlass{138, 4, 346, 98};  // the liquid-crystal window
inline constexpr PixelRect kTitleCap{146, 7, 332, 15};
inline constexpr PixelRect kFileNameCap{146, 23, 332, 15};
inline constexpr PixelRect kTimePic{146, 42, 118, 16};
inline constexpr PixelRect kPosPic{272, 42, 148, 16};
inline constexpr PixelRect kMIDIMark{146, 63, 67, 15};
inline constexpr PixelRect kMIDIName{220, 63, 200, 15};
inline constexpr PixelRect kFormatCap{146, 83, 332, 15};
inline constexpr PixelRect kEQ{492, 4, 118, 88};
inline constexpr PixelRect kLLevel{497, 95, 107, 5};
inline constexpr PixelRect kRLevel{497, 102, 107, 5};
inline constexpr PixelRect kSliderTrack{140, 110, 468, 10};
inline constexpr int kSliderKnobTop = 109;
inline constexpr int kSliderKnobWidth = 12;
inline constexpr int kSliderKnobHeight = 12;
inline constexpr int kButtonWidth = 28;
inline constexpr int kButtonHeight = 22;
// Two rows of four under the name plate.
inline constexpr PixelRect ButtonRect(int row, int column) {
    return {8 + 31 * column, 54 + 27 * row, kButtonWidth, kButtonHeight};
}

// ---- main window ---------------------------------------------------------
inline constexpr int kKeyboardWidth = 480;
inline constexpr int kPageHeight = 335;
inline constexpr int kMeterWidth = 131;
inline constexpr int kPageWidth = kKeyboardWidth + kMeterWidth;
inline constexpr int kTabWidth = 96;
inline constexpr int kTabHeight = 22;

// Strip fields of channel index i (0..15).
inline constexpr PixelRect PartSwRect(int i) { return {5, 19 * i + 13, 12, 12}; }
inline constexpr PixelRect InstLabelRect(int i) { return {20, 19 * i + 13, 126, 15}; }
inline constexpr PixelRect BankLabelRect(int i) { return {149, 19 * i + 15, 20, 12}; }  // 2240 twips
inline constexpr PixelRect MapLabelRect(int i) { return {171, 19 * i + 15, 24, 12}; }   // 2560 twips
inline constexpr PixelRect VolMeterRect(int i) { return {18, 19 * i + 29, 105, 2}; }

// Status row under the strips.
inline constexpr int kStatusTop = 318;
inline constexpr PixelRect kNoteKZ{30, 320, 26, 13};
inline constexpr PixelRect kNoteOnPic{58, 324, 64, 5};
inline constexpr PixelRect kTBLabel{178, 320, 30, 13};
inline constexpr PixelRect kBeatLabel{240, 320, 30, 13};
inline constexpr PixelRect kBPMLabel{300, 320, 30, 13};
inline constexpr PixelRect kCPULoadCap{356, 320, 32, 13};
inline constexpr PixelRect kCPULoadPic{392, 321, 64, 11};

}  // namespace velmora::geometry
