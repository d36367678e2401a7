#pragma once
// The part-switch lamps of the channel strips as live controls: a left press
// mutes or un-mutes a channel's notes, any other button solos it.
//
// UI thread only. The sequencer thread reads PartEnabled and writes the note
// marks at the same time; every flag is one relaxed atomic store, so no lock.

#include <cstdint>
#include <functional>

#include "playback/ChannelState.h"

namespace velmora {

inline constexpr uint32_t kPartLabelEnabled = 0x000000;  // black
inline constexpr uint32_t kPartLabelMuted = 0xC0C0C0;    // light grey

// The mouse button that pressed a lamp: the left one mutes or un-mutes the
// part, every other one solos it.
enum class LampButton : uint8_t { Left = 1, Right = 2, Middle = 4, Other = 8 };

inline constexpr int32_t kNoSolo = -1;

// The instrument labels whose colour shows a muted part. The main window
// implements it; tests record it. UI thread only.
class PartLabelView {
public:
    virtual ~PartLabelView() = default;
    // index 0..15 is channel index + 1; rgb as 0xRRGGBB.
    virtual void setPartLabelColour(int index, uint32_t rgb) = 0;
};

// One short message straight to the open port, past every filter; it does
// nothing while no port is open (the marks are cleared all the same).
using SendShortFn = std::function<void(uint8_t status, uint8_t data1, uint8_t data2)>;

// Everything the switch touches.
struct PartSwitchTarget {
    ChannelState& channels;
    Value32& soloPart;  // SoloPart: -1, or the soloed channel's index 0..15
    SendShortFn send;
    PartLabelView& labels;
};

// A press on lamp `index` (0..15) with mouse button `button`. Muting releases the channel's sounding notes in ascending order
// with velocity-0 note-ons straight to the port, so nothing hangs.
void PartSwitch(int index, LampButton button, const PartSwitchTarget& target);

// Every part sounding again and no solo: a new song starts with all parts on.
void EnableAllParts(const PartSwitchTarget& target);

}  // namespace velmora
