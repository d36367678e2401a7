#pragma once
// The position slider and winding arithmetic: the knob's left edge moves over
// 2100..8920 twips (15 twips to a pixel).

#include <cstdint>

namespace velmora {

inline constexpr int32_t kKnobLeftMin = 2100;
inline constexpr int32_t kKnobLeftMax = 8920;
inline constexpr int32_t kKnobTravel = kKnobLeftMax - kKnobLeftMin;  // 6820

// The knob's left edge for a position (ms) in a song of lengthMs; 2100 for an
// empty song. Positions beyond the end sit at the end.
int32_t KnobLeftFromPosition(uint32_t positionMs, uint32_t lengthMs);

// The song time a knob released at leftTwips stands for, rounded half to even.
uint32_t PositionFromKnobLeft(int32_t leftTwips, uint32_t lengthMs);

// The knob's left while dragging: current + (x - grabX), kept in range.
int32_t DraggedKnobLeft(int32_t currentLeft, int32_t pointerX, int32_t grabX);

// One winding step's target: from the paused time when paused, else from the
// current song time, moved by -windTotal and clamped to 0..lengthMs.
uint32_t WindTargetFor(bool paused, uint32_t pausedAt, int64_t songTimeNow, int32_t windTotal, uint32_t lengthMs);

}  // namespace velmora
