#pragma once
// The 16-dot Japanese bitmap font of the WRD picture: 8 x 16 cells for
// single-byte characters (JIS X 0201: ASCII with the yen sign, half-width
// katakana 0xA1-0xDF) and 16 x 16 cells for Shift-JIS pairs (JIS X 0208).
// The glyphs are the Shinonome gothic fonts of xfonts-shinonome, read from
// /usr/share/fonts/X11/misc (or the folder in VELMORA_WRD_FONT_DIR) on first
// use. Without the fonts every glyph is empty and one log line says so.
//
// UI thread only (the glyphs are loaded once and then only read).

#include "platform/TextCodec.h"
#include "plugins/dswrd/WrdScript.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::wrd {

inline constexpr int kGlyphHeight = 16;

// One glyph: 16 rows, bit 15 of a row is its leftmost pixel; `width` 8 or 16.
struct Glyph {
    std::array<uint16_t, kGlyphHeight> rows{};
    int width = 8;
    bool present = false;
};

class WrdFont {
public:
    // Loaded from the given files (gzip-compressed or plain PCF); a file
    // that is missing or unreadable leaves its half of the font empty.
    WrdFont(const std::string& singleBytePcf, const std::string& doubleBytePcf);

    bool loaded() const { return singleLoaded_ && doubleLoaded_; }
    // A single byte (0x20-0x7E, 0xA1-0xDF; others are empty cells).
    Glyph single(uint8_t byte) const;
    // A Shift-JIS pair; an empty 16-wide cell when the font has no glyph.
    Glyph pair(uint8_t lead, uint8_t trail) const;

    // Reads the glyphs of one PCF font (exposed for its fuzz seeds and tests):
    // `encode` maps each glyph's code to a slot of `out` (or -1).
    static bool ReadPcf(std::span<const uint8_t> pcf, int cellWidth, std::vector<Glyph>& out, int slots,
                        int (*slotOf)(int byte1, int byte2));

private:
    std::vector<Glyph> single_;  // 256 slots
    std::vector<Glyph> double_;  // 94 x 94 slots, JIS row/cell from 1
    bool singleLoaded_ = false;
    bool doubleLoaded_ = false;
};

// JIS X 0208 row and cell (1..94 each) of a Shift-JIS pair; false when the
// pair lies outside the standard set.
bool SjisToJis(uint8_t lead, uint8_t trail, int& row, int& cell);

// The font of the program, loaded on first use; `log` hears once when the
// font files are missing.
const WrdFont& TheWrdFont(const WrdLog& log = {});

}  // namespace velmora::wrd
