#include "control/KnobPositions.h"

namespace velmora {

std::string EffectCaption(int value) {
    // The offset the dispatcher applies: 127 is neutral and reads " 0".
    const int shown = value - kEffectNeutral;
    std::string caption = std::to_string(shown);
    // Non-negative values take a blank where the minus sign would stand.
    // (Built in place: "" + to_string trips a false -Wrestrict in GCC 12 at -O3.)
    if (shown >= 0) caption.insert(caption.begin(), ' ');
    return caption;
}

}  // namespace velmora
