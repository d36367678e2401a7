#include "song/Song.h"

namespace velmora {

std::span<const uint8_t> Song::bodyOf(uint32_t row) const {
    if (row == 0 || row > bodies.size()) return {};
    const Body& b = bodies[row - 1];
    return std::span<const uint8_t>(bodyBytes).subspan(b.offset, b.length);
}

uint32_t Song::metaRef(const Event& e) const {
    if (e.isChannel()) return e.dataCount;
    if (e.body == 0 || e.body > bodies.size()) return 0;
    return bodies[e.body - 1].length;
}

uint32_t Song::eventCount() const {
    uint64_t n = 0;
    for (const Track& t : tracks) n += t.events.size();
    return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

}  // namespace velmora
