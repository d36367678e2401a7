#include "control/PartSwitch.h"

namespace velmora {

namespace {

void SetEnabled(const PartSwitchTarget& t, int index, bool enabled) {
    t.parts.setPartEnabled(index, enabled);
    t.labels.setPartLabelColour(index, enabled ? kPartLabelEnabled : kPartLabelMuted);
}

}  // namespace

void PartSwitch(int index, LampButton button, const PartSwitchTarget& t) {
    if (index < 0 || index >= kChannels) return;

    if (button == LampButton::Left) {
        SetEnabled(t, index, !t.parts.partEnabled(index));
        return;
    }

    if (index == t.parts.soloPart()) {
        EnableAllParts(t);
        return;
    }
    t.parts.setSoloPart(index);
    for (int i = 0; i < kChannels; ++i) SetEnabled(t, i, i == index);
}

void EnableAllParts(const PartSwitchTarget& t) {
    t.parts.setSoloPart(kNoSolo);
    for (int i = 0; i < kChannels; ++i) SetEnabled(t, i, true);
}

}  // namespace velmora
