// Fuzz target for the Recomposer converter: any bytes give a conversion or
// a reason, never a crash, a hang or a read outside the bytes; a conversion
// leaves no note without its note-off, and the file written from it is one
// the player's own reader takes.

#include "plugins/rcpcv/RcpConvert.h"
#include "song/SmfReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <tuple>

namespace {

void CheckNotesEnd(const velmora::rcpcv::SmfTrack& track) {
    std::set<std::pair<int, int>> sounding;
    for (const auto& e : track.events) {
        const auto b = track.bytes(e);
        if ((b[0] & 0xF0) != 0x90) continue;
        const std::pair<int, int> key{b[0] & 0x0F, b[1]};
        if (b[2] != 0) sounding.insert(key);
        else sounding.erase(key);
    }
    if (!sounding.empty()) std::abort();  // a note left hanging
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Smaller bounds than the plugin's keep each run short; they cut the
    // same way.
    velmora::rcpcv::Limits limits;
    limits.records = 200'000;
    limits.events = 100'000;
    limits.smfBytes = 4u << 20;
    const velmora::rcpcv::ConvertResult r = velmora::rcpcv::ConvertRcp(std::span<const uint8_t>(data, size), limits);
    if (!r.conversion) return 0;
    for (const auto& t : r.conversion->tracks) CheckNotesEnd(t);
    const std::vector<uint8_t> smf = velmora::rcpcv::WriteSmf(*r.conversion);
    const velmora::SmfResult read = velmora::ReadSmf(smf);
    if (!read.song) std::abort();  // our own output must load
    return 0;
}
