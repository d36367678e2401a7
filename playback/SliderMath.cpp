#include "playback/SliderMath.h"

#include <algorithm>
#include <cmath>

namespace velmora {

int32_t KnobLeftFromPosition(uint32_t positionMs, uint32_t lengthMs) {
    if (lengthMs == 0) return kKnobLeftMin;
    const uint32_t p = std::min(positionMs, lengthMs);
    // Truncated like the twips property it was assigned to.
    return kKnobLeftMin + static_cast<int32_t>(static_cast<double>(p) / lengthMs * kKnobTravel);
}

uint32_t PositionFromKnobLeft(int32_t leftTwips, uint32_t lengthMs) {
    const int32_t left = std::clamp(leftTwips, kKnobLeftMin, kKnobLeftMax);
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<uint32_t>(std::nearbyint(static_cast<double>(left - kKnobLeftMin) / kKnobTravel * lengthMs));
}

int32_t DraggedKnobLeft(int32_t currentLeft, int32_t pointerX, int32_t grabX) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{currentLeft} + pointerX - grabX, kKnobLeftMin, kKnobLeftMax));
}

uint32_t WindTargetFor(bool paused, uint32_t pausedAt, int64_t songTimeNow, int32_t windTotal, uint32_t lengthMs) {
    const int64_t target = (paused ? int64_t{pausedAt} : songTimeNow) - windTotal;
    return static_cast<uint32_t>(std::clamp<int64_t>(target, 0, lengthMs));
}

}  // namespace velmora
