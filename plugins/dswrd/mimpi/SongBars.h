#pragma once
// What a MIMPI script needs of its song to place its lines by bar: the
// division, the time signatures and the length, read from a Standard MIDI
// File. Pure and bounded; a file that is no SMF gives nothing, and the
// script then counts bars of 4/4.

#include "plugins/dswrd/mimpi/MimpiCompiler.h"

#include <optional>
#include <span>

namespace velmora::wrd {

// `ticksPerQuarter` is the file's division; signatures and length in its ticks.
std::optional<SongTiming> ReadSongBars(std::span<const uint8_t> smf);

}  // namespace velmora::wrd
