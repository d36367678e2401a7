/*
 * Walks the chunks of a Standard MIDI File once, gathering its time signatures and the tick at
 * which its longest track ends. Chunk and event lengths are cut to the bytes present, so a
 * truncated file still gives the part that is there. Other events are decoded just far enough to
 * step over them.
 */
#include "plugins/dswrd/mimpi/SongBars.h"

#include <algorithm>

namespace velmora::wrd {

namespace {

uint32_t Be32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

class TrackReader {
public:
    explicit TrackReader(std::span<const uint8_t> track) : t_(track) {}
    bool More() const { return pos_ < t_.size(); }
    uint8_t Byte() { return pos_ < t_.size() ? t_[pos_++] : 0; }
    // Takes seven bits from each byte, highest first, and at most four bytes: 0x83 0x60 gives 3 *
    // 128 + 96 = 480.
    uint32_t Vlq() {
        uint32_t v = 0;
        for (int i = 0; i < 4 && More(); ++i) {
            uint8_t b = Byte();
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) break;
        }
        return v;
    }
    void Skip(uint32_t n) { pos_ = std::min<size_t>(t_.size(), pos_ + n); }
    std::span<const uint8_t> Take(uint32_t n) {
        size_t start = pos_;
        Skip(n);
        return t_.subspan(start, pos_ - start);
    }

private:
    std::span<const uint8_t> t_;
    size_t pos_ = 0;
};

}  // namespace

std::optional<SongTiming> ReadSongBars(std::span<const uint8_t> smf) {
    if (smf.size() < 14 || smf[0] != 'M' || smf[1] != 'T' || smf[2] != 'h' || smf[3] != 'd') return std::nullopt;
    uint32_t headerLength = Be32(smf, 4);
    uint16_t division = uint16_t(smf[12] << 8 | smf[13]);
    if (division == 0 || (division & 0x8000)) return std::nullopt;  // SMPTE time has no bars
    SongTiming timing;
    timing.ticksPerQuarter = division;
    uint64_t length = 0;
    size_t pos = 8 + size_t(std::min<uint32_t>(headerLength, uint32_t(smf.size())));
    while (pos + 8 <= smf.size()) {
        uint32_t chunk = Be32(smf, pos + 4);
        size_t body = pos + 8;
        size_t end = body + std::min<size_t>(chunk, smf.size() - body);
        bool isTrack = smf[pos] == 'M' && smf[pos + 1] == 'T' && smf[pos + 2] == 'r' && smf[pos + 3] == 'k';
        pos = end;
        if (!isTrack) continue;
        TrackReader track(smf.subspan(body, end - body));
        uint64_t tick = 0;
        uint8_t status = 0;
        while (track.More()) {
            tick += track.Vlq();
            uint8_t b = track.Byte();
            if (b == 0xFF) {
                uint8_t type = track.Byte();
                std::span<const uint8_t> data = track.Take(track.Vlq());
                // The denominator is stored as a power of two: 6/8 comes as 6 and 3, and 1 << 3 is
                // 8. Exponents below 8 keep the result within a byte.
                if (type == 0x58 && data.size() >= 2 && data[0] > 0 && data[1] < 8 && tick <= UINT32_MAX)
                    timing.signatures.push_back({uint32_t(tick), data[0], uint8_t(1u << data[1])});
                // The delta before this event is already in tick, so silence at the end counts
                // towards the length.
                if (type == 0x2F) break;
                continue;
            }
            if (b == 0xF0 || b == 0xF7) { track.Skip(track.Vlq()); continue; }
            if (b >= 0xF1) continue;  // other system bytes carry nothing we need
            bool running = !(b & 0x80);
            if (!running) status = b;
            else if (status == 0) break;  // data without a status: the rest is unreadable
            uint8_t kind = status & 0xF0;
            uint32_t dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            // Under running status b was already the first data byte, so one fewer is skipped: 1
            // for a note, 0 for a program change.
            track.Skip(dataBytes - (running ? 1 : 0));
        }
        length = std::max(length, tick);
    }
    // Tracks are read one after another, so their signatures have to be merged by time; at equal
    // ticks the file's order stays.
    std::stable_sort(timing.signatures.begin(), timing.signatures.end(),
                     [](const TimeSignature& a, const TimeSignature& b) { return a.tick < b.tick; });
    timing.lengthTicks = uint32_t(std::min<uint64_t>(length, UINT32_MAX));
    return timing;
}

}  // namespace velmora::wrd
