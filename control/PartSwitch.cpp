#include "control/PartSwitch.h"

namespace velmora {

namespace {

constexpr int16_t kOn = -1;
constexpr int16_t kOff = 0;

void SetEnabled(const PartSwitchTarget& t, int index, bool enabled) {
    t.channels.partEnabled[index + 1].store(enabled ? kOn : kOff, std::memory_order_relaxed);
    t.labels.setPartLabelColour(index, enabled ? kPartLabelEnabled : kPartLabelMuted);
}

// Silences what channel index + 1 is sounding. A note the sequencer starts
// after the mute flag is down never sounds, so one pass suffices.
void ReleaseChannel(const PartSwitchTarget& t, int index) {
    const int ch = index + 1;
    t.channels.activeNotes[ch].store(0, std::memory_order_relaxed);
    auto& marks = t.channels.noteMatrix[ch];
    for (int n = 0; n < kNotes; ++n) {
        if (marks[n].load(std::memory_order_relaxed) != kOn) continue;
        marks[n].store(kOff, std::memory_order_relaxed);
        if (t.send) t.send(static_cast<uint8_t>(0x90 + index), static_cast<uint8_t>(n), 0);
        t.channels.activeTotal.fetch_sub(1, std::memory_order_relaxed);
    }
}

}  // namespace

void PartSwitch(int index, LampButton button, const PartSwitchTarget& t) {
    if (index < 0 || index >= kChannels) return;
    const int ch = index + 1;

    if (button == LampButton::Left) {
        const int16_t old = t.channels.partEnabled[ch].load(std::memory_order_relaxed);
        const bool nowEnabled = old != kOn;  // the complement: -1 <-> 0
        SetEnabled(t, index, nowEnabled);
        if (!nowEnabled) ReleaseChannel(t, index);
        return;
    }

    if (index == Load(t.soloPart)) {
        EnableAllParts(t);
        return;
    }
    Store(t.soloPart, index);
    for (int i = 0; i < kChannels; ++i) {
        if (i == index) {
            SetEnabled(t, i, true);
        } else {
            SetEnabled(t, i, false);
            ReleaseChannel(t, i);
        }
    }
}

void EnableAllParts(const PartSwitchTarget& t) {
    Store(t.soloPart, kNoSolo);
    for (int i = 0; i < kChannels; ++i) SetEnabled(t, i, true);
}

}  // namespace velmora
