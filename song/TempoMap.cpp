#include "song/TempoMap.h"

#include "song/Rounding.h"

#include <algorithm>
#include <limits>

namespace velmora {

TempoMap::TempoMap(int32_t timeBase, uint32_t initialTempo)
    : timeBase_(timeBase), entries_{TempoEntry{initialTempo, 0, 0}}, quartersAt_{0.0} {}

void TempoMap::append(uint32_t tick, uint32_t microsecondsPerQuarter) {
    // upper_bound keeps equal ticks in the order they arrive, so the change
    // met last in the file rules from that tick on.
    const auto at = std::upper_bound(entries_.begin(), entries_.end(), tick,
                                     [](uint32_t t, const TempoEntry& e) { return t < e.tick; });
    const std::size_t index = static_cast<std::size_t>(at - entries_.begin());
    entries_.insert(at, TempoEntry{microsecondsPerQuarter, tick, 0});
    quartersAt_.insert(quartersAt_.begin() + static_cast<std::ptrdiff_t>(index), 0.0);
    recomputeFrom(index);
}

uint32_t TempoMap::msFrom(std::size_t i, uint32_t tick) const {
    if (timeBase_ <= 0) return 0;  // the reader refuses such songs; a bare map answers 0
    const TempoEntry& e = entries_[i];
    return AddRoundedQuotient(e.time, static_cast<uint64_t>(e.value) * (tick - e.tick),
                              static_cast<uint64_t>(timeBase_) * 1000u);
}

void TempoMap::recomputeFrom(std::size_t i) {
    entries_[0].time = 0;
    quartersAt_[0] = 0.0;
    for (std::size_t j = std::max<std::size_t>(i, 1); j < entries_.size(); ++j) {
        const TempoEntry& prev = entries_[j - 1];
        entries_[j].time = msFrom(j - 1, entries_[j].tick);
        // A tempo of 0 takes no time at all; its quarters are counted from the
        // ticks so that the sum stays finite.
        const double quarters =
            prev.value != 0
                ? static_cast<double>(entries_[j].time - prev.time) * 1000.0 / prev.value
                : (timeBase_ > 0 ? static_cast<double>(entries_[j].tick - prev.tick) / timeBase_ : 0.0);
        quartersAt_[j] = quartersAt_[j - 1] + quarters;
    }
}

uint32_t TempoMap::TickToMs(uint32_t tick) const {
    const auto after = std::upper_bound(entries_.begin(), entries_.end(), tick,
                                        [](uint32_t t, const TempoEntry& e) { return t < e.tick; });
    return msFrom(static_cast<std::size_t>(after - entries_.begin()) - 1, tick);
}

uint32_t TempoMap::MsToTick(uint32_t ms) const {
    if (timeBase_ <= 0) return 0;
    const auto after = std::upper_bound(entries_.begin(), entries_.end(), ms,
                                        [](uint32_t t, const TempoEntry& e) { return t < e.time; });
    const std::size_t n = static_cast<std::size_t>(after - entries_.begin()) - 1;
    const TempoEntry& e = entries_[n];
    double rest = 0.0;
    if (ms > e.time) {
        rest = e.value != 0 ? static_cast<double>(ms - e.time) * 1000.0 / e.value
                            : std::numeric_limits<double>::infinity();
    }
    return RoundToU32(timeBase_ * (quartersAt_[n] + rest));
}

uint32_t TempoMap::tempoAtMs(uint32_t ms) const {
    const auto after = std::upper_bound(entries_.begin(), entries_.end(), ms,
                                        [](uint32_t t, const TempoEntry& e) { return t < e.time; });
    return (after - 1)->value;
}

uint32_t TempoMap::tempoBeforeMs(uint32_t ms) const {
    const auto atOrAfter = std::lower_bound(entries_.begin(), entries_.end(), ms,
                                            [](const TempoEntry& e, uint32_t t) { return e.time < t; });
    return atOrAfter == entries_.begin() ? 0 : (atOrAfter - 1)->value;
}

TempoMap::Cursor::Cursor(const TempoMap& map)
    : map_(&map),
      divisor_(map.timeBase_ > 0 ? static_cast<uint64_t>(map.timeBase_) * 1000u : 1),
      reciprocal_(std::numeric_limits<uint64_t>::max() / divisor_) {}

}  // namespace velmora
