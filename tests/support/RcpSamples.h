#pragma once
// Two small Recomposer songs, one of each layout, that the converter's
// tests, the golden dumps, the tools' test and the benchmark share:
//   ScaleSong(): the 4-byte layout with a track count of 18 (Ver 2.5F),
//     time base 48, tempo 120, 4/4; track 1 plays a C major scale up in
//     quarter notes (two of them held to the next note) and down in
//     eighths, three bars; track 10 is a rhythm track and tracks 17 and 18
//     are switched off, all three empty.
//   ScaleSongG36(): the 6-byte layout with 36 tracks and a Windows
//     edition's trailer; track 1 plays the scale up in quarter notes.
// WriteRcpSamples(folder) writes them as scale.rcp and scale-g36.rcp.

#include "tests/support/RcpBuilder.h"

#include <filesystem>
#include <fstream>

namespace velmora::test {

inline constexpr uint8_t kScaleKeys[8] = {60, 62, 64, 65, 67, 69, 71, 72};

inline std::vector<uint8_t> ScaleSong() {
    RcpBuilder b;
    b.title = "Scale song";
    b.trackCount = 18;
    RcpTrackSpec scale{0, 0, 0, 0, "Scale", {}};
    for (int i = 0; i < 8; ++i) {
        // The third and fourth notes last to the start of the next.
        const uint8_t gate = i == 2 || i == 3 ? 48 : 40;
        scale.records.push_back(R(kScaleKeys[i], 48, gate, 100));
        if (i % 4 == 3) scale.records.push_back(R(0xFD));
    }
    for (int i = 7; i >= 0; --i) scale.records.push_back(R(kScaleKeys[i], 24, 20, 100));
    scale.records.push_back(R(0xFD));
    b.tracks.push_back(scale);
    for (int t = 2; t <= 18; ++t) {
        RcpTrackSpec empty{static_cast<uint8_t>(t <= 16 ? t - 1 : 0xFF), 0, 0, 0, "", {}};
        if (t == 10) empty.keyShift = 0x80;  // a rhythm track: no key shift
        b.tracks.push_back(empty);
    }
    return b.build();
}

inline std::vector<uint8_t> ScaleSongG36() {
    RcpBuilder b;
    b.g36 = true;
    b.title = "Scale song (G36)";
    b.trackCount = 36;
    b.trailer = true;
    RcpTrackSpec scale{0, 0, 0, 0, "Scale", {}};
    for (int i = 0; i < 8; ++i) {
        scale.records.push_back(G(kScaleKeys[i], 100, 48, 36));
        if (i % 4 == 3) scale.records.push_back(G(0xFD));
    }
    b.tracks.push_back(scale);
    for (int t = 2; t <= 36; ++t) b.tracks.push_back({static_cast<uint8_t>(t <= 32 ? (t - 1) % 32 : 0xFF), 0, 0, 0, "", {}});
    return b.build();
}

inline bool WriteRcpSamples(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : {std::pair{"scale.rcp", ScaleSong()}, std::pair{"scale-g36.rcp", ScaleSongG36()}}) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    return true;
}

}  // namespace velmora::test
