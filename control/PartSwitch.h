#pragma once
// The part-switch lamps of the channel strips as live controls: a left press
// mutes or un-mutes a channel's notes, any other button solos it.
//
// UI thread only. The switch decides which parts sound; the engine keeps the
// flags the sequencer thread reads and silences a part it mutes.

#include <cstdint>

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

// The parts as the engine keeps them (the Player in the program, a recorder
// in tests); index 0..15 is channel index + 1.
class PartControls {
public:
    virtual ~PartControls() = default;
    virtual bool partEnabled(int index) const = 0;
    // Muting also releases what the part is sounding.
    virtual void setPartEnabled(int index, bool enabled) = 0;
    virtual int32_t soloPart() const = 0;  // SoloPart: kNoSolo, or the soloed index
    virtual void setSoloPart(int32_t index) = 0;
};

// Everything the switch touches.
struct PartSwitchTarget {
    PartControls& parts;
    PartLabelView& labels;
};

// A press on lamp `index` (0..15) with mouse button `button`.
void PartSwitch(int index, LampButton button, const PartSwitchTarget& target);

// Every part sounding again and no solo: a new song starts with all parts on.
void EnableAllParts(const PartSwitchTarget& target);

}  // namespace velmora
