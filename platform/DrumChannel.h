#pragma once
// The General MIDI rhythm channel: channel 10 as musicians count it (1..16,
// the numbering of the channel tables), 9 in a status byte's low nibble.

namespace velmora {

inline constexpr int kDrumChannel = 10;
inline constexpr int kDrumChannelNibble = kDrumChannel - 1;

}  // namespace velmora
