#pragma once
// Writes small Recomposer song files for the tests, the fuzz seeds and the
// benchmark: a header of either layout and tracks made of raw records.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::test {

// One record of the 4-byte layout: code, step, gate (P1), velocity (P2).
inline std::vector<uint8_t> R(uint8_t code, uint8_t st = 0, uint8_t p1 = 0, uint8_t p2 = 0) {
    return {code, st, p1, p2};
}
// One record of the 6-byte layout: code, velocity (P2), 16-bit step, 16-bit gate (P1).
inline std::vector<uint8_t> G(uint8_t code, uint8_t p2 = 0, uint16_t st = 0, uint16_t p1 = 0) {
    return {code, p2, static_cast<uint8_t>(st), static_cast<uint8_t>(st >> 8), static_cast<uint8_t>(p1),
            static_cast<uint8_t>(p1 >> 8)};
}

struct RcpTrackSpec {
    uint8_t channel = 0;    // 0x00-0x1F, 0xFF OFF
    uint8_t keyShift = 0;   // K#+, 0x80 OFF
    uint8_t stepShift = 0;  // ST+ as stored
    uint8_t mode = 0;       // 1 mute
    std::string name;
    std::vector<std::vector<uint8_t>> records;  // the end record is added when missing
};

struct RcpBuilder {
    bool g36 = false;
    uint16_t timeBase = 48;
    uint16_t tempo = 120;
    uint8_t numerator = 4;
    uint8_t denominator = 4;
    uint8_t key = 0;
    int8_t playBias = 0;
    uint16_t trackCount = 18;  // the header's count (byte 0x1E6 in the 4-byte layout)
    std::string title = "Built song";
    std::array<std::vector<uint8_t>, 8> userExclusive;  // data after F0; empty slots are all F7
    std::vector<RcpTrackSpec> tracks;
    bool trailer = false;  // an "RCFW" block after the last track

    std::vector<uint8_t> build() const {
        const size_t headerSize = g36 ? 0xC98 : 0x586;
        std::vector<uint8_t> b(headerSize, 0);
        const std::string_view sig = g36 ? "COME ON MUSIC RECOMPOSER RCP3.0" : "RCM-PC98V2.0(C)COME ON MUSIC\r\n";
        std::copy(sig.begin(), sig.end(), b.begin());
        const auto put = [&](size_t at, std::string_view text, size_t length) {
            for (size_t i = 0; i < length; ++i) b[at + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
        };
        const auto put16 = [&](size_t at, uint16_t v) {
            b[at] = static_cast<uint8_t>(v);
            b[at + 1] = static_cast<uint8_t>(v >> 8);
        };
        put(0x20, title, g36 ? 128 : 64);
        put(g36 ? 0xA0 : 0x60, "", g36 ? 360 : 336);
        if (g36) {
            put16(0x208, trackCount);
            put16(0x20A, timeBase);
            put16(0x20C, tempo);
            b[0x20E] = numerator;
            b[0x20F] = denominator;
            b[0x210] = key;
            b[0x211] = static_cast<uint8_t>(playBias);
        } else {
            b[0x1C0] = static_cast<uint8_t>(timeBase);
            b[0x1E7] = static_cast<uint8_t>(timeBase >> 8);
            b[0x1C1] = static_cast<uint8_t>(tempo);
            b[0x1C2] = numerator;
            b[0x1C3] = denominator;
            b[0x1C4] = key;
            b[0x1C5] = static_cast<uint8_t>(playBias);
            b[0x1E6] = static_cast<uint8_t>(trackCount);
        }
        const size_t slots = g36 ? 0xB18 : 0x406;
        const size_t nameLength = g36 ? 23 : 24;
        for (size_t i = 0; i < 8; ++i) {
            const size_t at = slots + i * 48;
            put(at, "USER EXCLUSIVE " + std::to_string(i), nameLength);
            for (size_t j = 0; j < 48 - nameLength; ++j)
                b[at + nameLength + j] = j < userExclusive[i].size() ? userExclusive[i][j] : 0xF7;
        }
        for (const RcpTrackSpec& t : tracks) {
            std::vector<uint8_t> body;
            for (const auto& r : t.records) body.insert(body.end(), r.begin(), r.end());
            const size_t rec = g36 ? 6 : 4;
            if (body.size() < rec || body[body.size() - rec] != 0xFE) {
                const auto end = g36 ? G(0xFE) : R(0xFE);
                body.insert(body.end(), end.begin(), end.end());
            }
            const size_t header = g36 ? 46 : 44;
            const size_t length = header + body.size();
            std::vector<uint8_t> h(header, 0);
            if (g36) {
                for (int k = 0; k < 4; ++k) h[static_cast<size_t>(k)] = static_cast<uint8_t>(length >> (8 * k));
            } else {
                // Long tracks keep bits 16-17 of the length in its two low bits.
                const size_t v = (length & 0xFFFC) | ((length >> 16) & 3);
                h[0] = static_cast<uint8_t>(v);
                h[1] = static_cast<uint8_t>(v >> 8);
            }
            const size_t f = g36 ? 6 : 4;
            h[f] = t.channel;
            h[f + 1] = t.keyShift;
            h[f + 2] = t.stepShift;
            h[f + 3] = t.mode;
            for (size_t i = 0; i < 36; ++i) h[f + 4 + i] = i < t.name.size() ? static_cast<uint8_t>(t.name[i]) : ' ';
            b.insert(b.end(), h.begin(), h.end());
            b.insert(b.end(), body.begin(), body.end());
        }
        if (trailer) {
            const std::string_view stamp = "RCFW Ver2.0-000 Serial:";
            b.insert(b.end(), stamp.begin(), stamp.end());
            b.resize(b.size() + 11, 0);
        }
        return b;
    }
};

}  // namespace velmora::test
