#pragma once
// Byte-by-byte builders for the songs the tests feed the reader.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::test {

using Bytes = std::vector<uint8_t>;

inline Bytes Vlq(uint32_t v) {
    Bytes out{static_cast<uint8_t>(v & 0x7F)};
    for (v >>= 7; v != 0; v >>= 7) out.insert(out.begin(), static_cast<uint8_t>(0x80 | (v & 0x7F)));
    return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

inline Bytes Meta(uint8_t type, const Bytes& body) { return Cat({{0xFF, type}, Vlq(static_cast<uint32_t>(body.size())), body}); }
inline Bytes Tempo(uint32_t us) {
    return Meta(0x51, {static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)});
}
inline Bytes TimeSig(uint8_t nn, uint8_t dd) { return Meta(0x58, {nn, dd, 24, 8}); }
inline Bytes SysEx(const Bytes& body) { return Cat({{0xF0}, Vlq(static_cast<uint32_t>(body.size())), body}); }
inline const Bytes kEndOfTrack = {0xFF, 0x2F, 0x00};

inline Bytes Be32(uint32_t v) {
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}
inline Bytes Be16(uint16_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }

struct Ev {
    uint32_t delta;
    Bytes bytes;
};

// Track data without a chunk header; no end of track is added.
inline Bytes TrackData(std::initializer_list<Ev> events) {
    Bytes out;
    for (const Ev& e : events) {
        const Bytes d = Vlq(e.delta);
        out.insert(out.end(), d.begin(), d.end());
        out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
    return out;
}

inline Bytes Chunk(std::string_view type, const Bytes& data) {
    return Cat({Text(type), Be32(static_cast<uint32_t>(data.size())), data});
}

inline Bytes Header(uint16_t format, uint16_t tracks, uint16_t division) {
    return Cat({Text("MThd"), Be32(6), Be16(format), Be16(tracks), Be16(division)});
}

inline Bytes Smf(uint16_t format, uint16_t division, std::initializer_list<Bytes> trackDatas) {
    Bytes out = Header(format, static_cast<uint16_t>(trackDatas.size()), division);
    for (const Bytes& t : trackDatas) {
        const Bytes c = Chunk("MTrk", t);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

inline std::string HexDump(const Bytes& b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < b.size(); ++i) {
        if (i) s += ' ';
        s += kDigits[b[i] >> 4];
        s += kDigits[b[i] & 0xF];
    }
    return s;
}

}  // namespace velmora::test
