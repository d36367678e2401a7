#include "control/KnobPositions.h"

namespace velmora {

std::string EffectCaption(int value) {
    const int shown = value - 128;
    std::string caption = std::to_string(shown);
    // Non-negative values take a blank where the minus sign would stand.
    // (Built in place: "" + to_string trips a false -Wrestrict in GCC 12 at -O3.)
    if (shown >= 0) caption.insert(caption.begin(), ' ');
    return caption;
}

}  // namespace velmora
