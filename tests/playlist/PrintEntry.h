#pragma once
// Play-list entries in test failures as their three fields.

#include "playlist/PlayListEntry.h"

#include <ostream>

namespace velmora {
inline void PrintTo(const PlayListEntry& e, std::ostream* os) {
    *os << "{folder \"" << e.folder << "\", archive \"" << e.archive << "\", file \"" << e.fileName << "\"}";
}
}  // namespace velmora
