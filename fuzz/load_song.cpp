// Fuzz target for the song reader: any bytes, read as a standard MIDI file
// and as an RMI file, must give a song or a message, never a crash, a hang
// or a read outside the bytes. The song's conversions are exercised too.

#include "song/Rmi.h"
#include "song/SmfReader.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

void Exercise(std::span<const uint8_t> bytes) {
    const velmora::SmfResult r = velmora::ReadSmf(bytes);
    if (!r.song) return;
    const velmora::Song& song = *r.song;
    volatile uint32_t sink = 0;
    for (const velmora::Track& t : song.tracks) {
        for (const velmora::Event& e : t.events) {
            sink = sink + song.metaRef(e);
            if (!e.isChannel()) sink = sink + static_cast<uint32_t>(song.bodyOf(e.body).size());
        }
    }
    sink = sink + song.tempo.MsToTick(song.songLengthMs) + song.tempo.TickToMs(song.lastTick) +
           song.tempo.tempoAtMs(song.songLengthMs / 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    Exercise(bytes);
    if (const auto start = velmora::FindEmbeddedSmf(bytes); start && *start > 0) Exercise(bytes.subspan(*start));
    return 0;
}
