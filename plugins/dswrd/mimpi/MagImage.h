#pragma once
// The two picture formats of MIMPI WRD scripts, decoded into 4-bit palette
// indices: MAG ("MAKI02", compressed, with its own 16-colour palette) and PHO
// (a raw dump of the four graphic planes, no palette). Pure functions of the
// file's bytes; any bytes give a picture or a reason, never a read outside
// the buffer.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora::wrd {

// A 12-bit colour, 4 bits per component (0..15), as the PC-98 palette holds it.
struct Rgb12 {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb12&) const = default;
};
using Palette16 = std::array<Rgb12, 16>;

struct MagPicture {
    int x0 = 0, y0 = 0;             // where the picture wants to sit (left edge on a multiple of 8)
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;    // width * height indices 0..15, row by row
    std::optional<Palette16> palette;  // MAG only
};

struct PictureResult {
    std::optional<MagPicture> picture;
    std::string error;  // why there is no picture
};

// Pictures larger than this on either side are refused (a real MAG is at
// most a few screens wide; a damaged header must not ask for gigabytes).
inline constexpr int kMaxMagSide = 2048;

PictureResult DecodeMag(std::span<const uint8_t> bytes);

// PHO: 4 planes x 400 lines x 80 bytes in the order B, R, G, E; the most
// significant bit is the leftmost pixel.
inline constexpr size_t kPhoSize = 4 * 400 * 80;
PictureResult DecodePho(std::span<const uint8_t> bytes);

}  // namespace velmora::wrd
