#include "control/KnobPositions.h"

namespace velmora {

std::string EffectCaption(int value) {
    const int shown = value - 128;
    return shown < 0 ? std::to_string(shown) : " " + std::to_string(shown);
}

}  // namespace velmora
