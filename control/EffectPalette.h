#pragma once
// Colours and pixel sizes of the effect page, matching the liquid-crystal
// look of the keyboard page it lies over: dark body, pale green glass with
// black ink, light grey knob caps.

#include <QColor>

#include "control/KnobPositions.h"
#include "platform/Twips.h"

namespace velmora {

// Page coordinates in twips go to pixels by TwipsToPixels (platform/Twips.h).

// The sizes across the knobs' travel, which the positions do not fix.
inline constexpr int kEqKnobWidthPx = 16;
inline constexpr int kEffectKnobHeightPx = 16;

namespace effectpalette {
inline const QColor kBody{38, 41, 46};
inline const QColor kBodyLine{70, 75, 82};
inline const QColor kTitle{190, 198, 206};
inline const QColor kGlass{168, 196, 136};
inline const QColor kGlassInk{18, 28, 14};
inline const QColor kGlassLine{120, 146, 96};
inline const QColor kSlot{24, 34, 20};
inline const QColor kKnobFace{206, 210, 214};
inline const QColor kKnobLight{244, 246, 248};
inline const QColor kKnobShade{96, 100, 106};
inline const QColor kKnobGrip{30, 34, 38};
}  // namespace effectpalette

}  // namespace velmora
