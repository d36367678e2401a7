#pragma once
// Tempo changes of a song with their tick and millisecond positions, and the
// two conversions between ticks and song milliseconds.
//
// Both conversions round to whole milliseconds (or ticks) at fixed points so
// that results are exactly reproducible: TickToMs rounds at every tempo
// segment, MsToTick keeps the quarter-note sum unrounded and rounds once.
// Rounding is to nearest, halves to even. TickToMs works on exact integer
// quotients; MsToTick sums quarters in double precision, entry by entry in
// map order, so its result is that of walking the map from the start.
//
// Built on the UI thread by the reader; afterwards read only, and then safe
// to read from any thread. TickToMs and MsToTick are O(log n) and do not
// allocate, so the sequencer thread may call them on every tick.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace velmora {

struct TempoEntry {
    uint32_t value = 500000;  // TempoValue: microseconds per quarter note
    uint32_t tick = 0;        // TempoTick
    uint32_t time = 0;        // TempoTime: the same moment in milliseconds
};

class TempoMap {
public:
    // A map of the single default entry at tick 0: 500 000 microseconds per
    // quarter unless a file's timing asks for another (SMPTE files).
    explicit TempoMap(int32_t timeBase = 480, uint32_t initialTempo = 500000);

    // Appends a tempo change. Entries are kept in tick order; equal ticks keep
    // the order they were appended in, and the later one rules from that tick on.
    // At the end this takes constant time; an earlier tick re-times every
    // entry after it.
    void append(uint32_t tick, uint32_t microsecondsPerQuarter);

    // Results beyond 32 bits stop at the 32-bit maximum. A tempo of 0 takes
    // no time: its ticks all fall on one millisecond.
    uint32_t TickToMs(uint32_t tick) const;
    uint32_t MsToTick(uint32_t ms) const;

    const std::vector<TempoEntry>& entries() const { return entries_; }
    int32_t timeBase() const { return timeBase_; }
    // Tempo in force at a song time, for the display.
    uint32_t tempoAtMs(uint32_t ms) const;
    // Tempo of the last change that lies strictly before a song time, as the
    // status row shows it; 0 at time 0, before any change has passed.
    uint32_t tempoBeforeMs(uint32_t ms) const;

    // Walks forward through the map for ticks that never decrease, as the
    // reader meets them in one track; gives exactly TickToMs. Entries may be
    // appended at the end of the map while a cursor walks it.
    //
    // The quotient of tempo x ticks / (TimeBase x 1000) comes from a
    // multiplication by a fixed-point reciprocal, corrected to the exact
    // integer quotient: a 64-bit division on every event of a large song
    // would cost more than all the rest of its reading.
    class Cursor {
    public:
        explicit Cursor(const TempoMap& map);
        inline uint32_t TickToMs(uint32_t tick);
    private:
        const TempoMap* map_;
        std::size_t segment_ = 0;
        uint64_t divisor_ = 1;     // TimeBase x 1000
        uint64_t reciprocal_ = 0;  // floor((2^64 - 1) / divisor_)
    };

private:
    // Milliseconds of `tick` measured from entry i, which must lie at or before it.
    uint32_t msFrom(std::size_t i, uint32_t tick) const;
    void recomputeFrom(std::size_t i);

    int32_t timeBase_;
    std::vector<TempoEntry> entries_;
    std::vector<double> quartersAt_;  // unrounded quarter notes up to each entry, for MsToTick
};

inline uint32_t TempoMap::Cursor::TickToMs(uint32_t tick) {
    const std::vector<TempoEntry>& entries = map_->entries_;
    if (tick < entries[segment_].tick || map_->timeBase_ <= 0) return map_->TickToMs(tick);
    while (segment_ + 1 < entries.size() && entries[segment_ + 1].tick <= tick) ++segment_;
    const TempoEntry& e = entries[segment_];
    const uint64_t n = static_cast<uint64_t>(e.value) * (tick - e.tick);  // below 2^56
    // n < 2^56 makes the estimate the exact quotient or one below it.
    __extension__ using Wide = unsigned __int128;
    uint64_t q = static_cast<uint64_t>((static_cast<Wide>(n) * reciprocal_) >> 64);
    uint64_t r = n - q * divisor_;
    const bool over = r >= divisor_;
    q += over;
    r -= over ? divisor_ : 0;
    // Halves go to the even neighbour, exactly as TickToMs rounds.
    uint64_t ms = e.time + q;
    ms += (2 * r > divisor_) | ((2 * r == divisor_) & (ms & 1u));
    return ms < std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(ms) : std::numeric_limits<uint32_t>::max();
}

}  // namespace velmora
