#pragma once
// Converts a Recomposer song into a format 1 standard MIDI file. Pure: bytes
// in, the song's tracks (or a reason) out; WriteSmf() then gives the file's
// bytes. Any thread.
//
// The result: division = the song's time base; track 1 is the conductor
// (title, memo, time and key signature, the whole tempo map); then one track
// per Recomposer track that is neither empty nor muted, with its name, its
// port (only when the song uses a second port) and its events. Loops and
// same-measure links are played out; every expansion is bounded (see Limits),
// so no file makes the conversion run without end or grow without bound.

#include "plugins/rcpcv/RcpFile.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora::rcpcv {

struct Limits {
    // Loops that never end (count 0) are played this many times.
    uint32_t endlessPasses = 2;
    // A loop whose passes would last at least this many beats in all is
    // played twice (when it asks for more than two passes).
    uint32_t loopBeatCap = 4000;
    uint32_t loopDepth = 16;        // deeper loop starts are ignored
    uint32_t sameMeasureHops = 100; // a longer chain of same-measure links is skipped
    // Over the whole song; a track that reaches one of these ends there,
    // keeping what it produced, and the tracks after it produce nothing.
    uint64_t records = 8'000'000;   // records walked, repeats included
    uint64_t events = 4'000'000;
    uint64_t smfBytes = 64u << 20;
    uint32_t lastTick = 0x0FFFFFFF;
};

// One track of the result. Every event's bytes are kept as they are sent:
// a channel message, a whole exclusive message (F0 ... F7), or a meta event
// as FF, its type and its data (the writer adds the length).
struct SmfTrack {
    struct Event {
        uint32_t tick;
        uint32_t offset;  // into data
        uint32_t length;
    };
    std::vector<Event> events;  // in time order, the end of track last
    std::vector<uint8_t> data;
    std::span<const uint8_t> bytes(const Event& e) const { return {data.data() + e.offset, e.length}; }
};

struct Conversion {
    SourceType type = SourceType::Rcm20;
    uint16_t division = 48;
    std::vector<SmfTrack> tracks;     // tracks[0] is the conductor
    std::vector<uint32_t> sourceTrack; // for each SMF track, its Recomposer track (1-based; 0 for the conductor)
    bool cutShort = false;            // a limit ended a track early
};

struct ConvertResult {
    std::optional<Conversion> conversion;
    std::string error;
};

ConvertResult ConvertRcp(std::span<const uint8_t> bytes, const Limits& limits = {});
ConvertResult ConvertRcp(const RcpFile& file, const Limits& limits = {});

std::vector<uint8_t> WriteSmf(const Conversion& conversion);

// The tempo a change asks for: the header's tempo x rate / 64 as whole quarter
// notes per minute (never below 1); 0 when the rate is 0 (the change is void).
uint32_t ChangedTempo(uint32_t headerTempo, uint32_t rate);
// Microseconds per quarter note for a tempo in quarter notes per minute,
// kept within what a tempo event holds.
uint32_t MicrosPerQuarter(uint32_t bpm);
// How long a gradual change lasts, in 1/48 quarter notes, for gradation 1..255
// (larger values change faster).
uint32_t GradualUnits(uint32_t gradation);

}  // namespace velmora::rcpcv
