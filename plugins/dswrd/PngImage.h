#pragma once
// Pictures of WRD scripts: PNG files decoded to 8-bit palette indices, so a
// script's palette work recolours them. Palette PNGs (any bit depth) keep
// their indices and bring their colours; grey and true-colour files are
// mapped onto a 6 x 6 x 6 colour cube (logged, since scripts are meant to use
// palette pictures).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::wrd {

// Larger pictures are refused (no script needs more than a few screens).
inline constexpr uint32_t kMaxPictureSide = 8192;
inline constexpr uint64_t kMaxPicturePixels = 16u << 20;

struct IndexedPicture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;             // width x height indices, rows top to bottom
    std::array<uint32_t, 256> colours{};     // 0x00RRGGBB; entries past `colourCount` are black
    int colourCount = 0;
    uint8_t transparent = 0;                 // the first fully transparent index, else 0
    bool quantised = false;                  // the file had no palette
};

// Decodes a PNG; false (with `error` set) when the bytes are not one we read.
bool DecodePng(std::span<const uint8_t> bytes, IndexedPicture& out, std::string& error);

}  // namespace velmora::wrd
