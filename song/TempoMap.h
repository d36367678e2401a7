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
    void append(uint32_t tick, uint32_t microsecondsPerQuarter);

    uint32_t TickToMs(uint32_t tick) const;
    uint32_t MsToTick(uint32_t ms) const;

    const std::vector<TempoEntry>& entries() const { return entries_; }
    int32_t timeBase() const { return timeBase_; }
    // Tempo in force at a song time, for the display.
    uint32_t tempoAtMs(uint32_t ms) const;

    // Walks forward through the map for ticks that never decrease, as the
    // reader meets them in one track; gives exactly TickToMs.
    class Cursor {
    public:
        explicit Cursor(const TempoMap& map) : map_(&map) {}
        uint32_t TickToMs(uint32_t tick);
    private:
        const TempoMap* map_;
        std::size_t segment_ = 0;
    };

private:
    // Milliseconds of `tick` measured from entry i, which must lie at or before it.
    uint32_t msFrom(std::size_t i, uint32_t tick) const;
    void recomputeFrom(std::size_t i);

    int32_t timeBase_;
    std::vector<TempoEntry> entries_;
    std::vector<double> quartersAt_;  // unrounded quarter notes up to each entry, for MsToTick
};

}  // namespace velmora
