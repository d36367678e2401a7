#pragma once
// Standard MIDI File reader: bytes in, a song or the message the user sees.
// Pure: no files, no windows. Any thread (the player calls it on the UI thread);
// large files are decoded on helper threads of its own as well, all joined
// before it returns.
//
// What it does with damaged files:
// - shorter than the header, header length below 6 or beyond the file, a
//   variable-length number of more than 4 bytes: the file is refused;
// - a track chunk that claims more bytes than the file holds is read as far
//   as the file goes; an event cut off at the end of its track (a data byte,
//   a body or a number missing) ends that track, keeping what came before;
// - chunks other than "MTrk" are skipped; the header may announce more
//   tracks than the file holds, the song then has the tracks found; a file
//   without any track chunk is refused;
// - what players play is played, and counted in Song::warnings: system
//   common and real-time bytes (F1-F6, F8-FE) are skipped with their data
//   bytes, running status goes on across meta and system exclusive events, a
//   track chunk whose length is off by a little ends where the next "MTrk"
//   tag stands, a header length field other than 6 over the usual 6 header
//   bytes (an "MTrk" tag at offset 14) is taken as 6;
// - a data byte where a track begins (no status to run on) is refused;
// - a division of 0 ticks is refused; an SMPTE division (frames per second
//   and ticks per frame) is played at its real rate.

#include "song/Song.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace velmora {

struct SmfResult {
    std::optional<Song> song;  // set on success
    std::string error;         // the user-visible message otherwise (UTF-8)
};

// How the track chunks are decoded. Both ways give the same song or the same
// message; Automatic decodes large files with many tracks on several threads.
enum class TrackDecoding { Automatic, Serial, Parallel };

// Hears a range of bytes, from begin up to end, that the reader will not look
// at again, so that a loader can give their memory back while a large song
// is still being read. Serial decoding announces everything up to the end of
// each track once the track is read; parallel decoding announces parts of
// the tracks as they are read, from the decoding threads, several at once.
// A range may be announced more than once; the bytes around it are still read.
// It must not throw.
using ConsumedBytes = std::function<void(size_t begin, size_t end)>;

SmfResult ReadSmf(std::span<const uint8_t> bytes, const ConsumedBytes& consumed = {},
                  TrackDecoding decoding = TrackDecoding::Automatic);

// "6/8" for numerator 6 and exponent 3; the denominator in full decimal.
std::string BeatLabelText(uint8_t numerator, uint8_t exponent);
// Quarter notes per bar, 4 / 2^exponent x numerator rounded halves to even,
// kept within 1..255 so that bar arithmetic never divides by 0.
uint8_t QuartersPerBarOf(uint8_t numerator, uint8_t exponent);

}  // namespace velmora
