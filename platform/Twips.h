#pragma once
// The windows' unit: layouts are in twips, 15 to a pixel at the standard
// resolution; drawing and the pointer are in pixels. Every conversion
// between the two goes through here, rounded to the nearest value with
// halves to the even neighbour.

#include <cmath>

namespace velmora {

inline constexpr int kTwipsPerPixel = 15;

// Twips to the nearest pixel.
constexpr int TwipsToPixels(int twips) {
    int q = twips / kTwipsPerPixel;
    int r = twips % kTwipsPerPixel;
    if (r < 0) {
        r += kTwipsPerPixel;
        --q;
    }
    if (2 * r > kTwipsPerPixel || (2 * r == kTwipsPerPixel && (q & 1) != 0)) ++q;
    return q;
}

// A stored place in twips (settings may hold fractions) to the nearest
// pixel, halves to the even neighbour as everywhere else.
inline int TwipsToPixels(double twips) { return static_cast<int>(std::nearbyint(twips / kTwipsPerPixel)); }

// A pointer position in pixels (fractional on a scaled screen) to the
// nearest twip.
inline int PointerToTwips(double pixels) { return static_cast<int>(std::nearbyint(pixels * kTwipsPerPixel)); }

}  // namespace velmora
