#pragma once
// The PC-98 screen a MIMPI script draws on: an 80 x 25 text layer of 8 x 16
// cells over two 640 x 400 graphic pages of 16 colours, 20 stored palettes
// (slot 0 is on screen), a plane write mask, palette fades and the extra
// off-screen pages of the "^" commands. Runs one compiled action at a time
// and paints the shown page and the text into the host's 640 x 480 picture.

#include "plugins/dswrd/WrdScript.h"
#include "plugins/dswrd/mimpi/MagImage.h"
#include "plugins/dswrd/mimpi/MimpiCompiler.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::wrd {

// Glyphs for the text layer; rows run top to bottom, the leftmost pixel is
// the most significant bit.
class TextGlyphs {
public:
    virtual ~TextGlyphs() = default;
    // A single-byte character (ASCII or half-width kana): 16 rows of 8 pixels.
    virtual bool HalfWidth(uint8_t code, uint8_t rows[16]) const = 0;
    // A Shift-JIS double-byte character: 16 rows of 16 pixels.
    virtual bool FullWidth(uint16_t sjis, uint16_t rows[16]) const = 0;
};

// Pictures by the names a script gives them, decoded once and kept.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    enum class Kind { Mag, Pho };
    // nullptr when the picture cannot be had (the source says why through the log).
    virtual const MagPicture* Load(std::string_view name, Kind kind) = 0;
    // The song's own background (<song>.MAG, else <song>.PHO), or nullptr.
    virtual const MagPicture* DefaultPicture() = 0;
    virtual void AddSearchFolder(std::string_view folder) = 0;
};

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 400;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kPaletteSlots = 20;
inline constexpr int kMaxExtraPages = 8;
// The 640 x 400 screen sits in the middle of the 640 x 480 picture, with a
// 40-pixel black band above and below.
inline constexpr int kScreenTop = 40;

class MimpiScreen {
public:
    MimpiScreen(PictureSource& pictures, WrdLog log);

    // The state after @STARTUP: text cleared, white, both pages black, page
    // 0 drawn and shown, all planes writable, every slot the default palette.
    void Reset();
    void Run(const MimpiAction& action);
    // Advances a running fade to `tick`.
    void AdvanceFade(uint32_t tick);
    // Whether anything on screen changed since the last call.
    bool TakeChanged();

    // Paints into a 640 x 480 picture of 0xAARRGGBB words, `stride` words a row.
    void Render(uint32_t* argb, size_t stride, const TextGlyphs& glyphs) const;

    // For tests.
    const Palette16& Slot(int n) const { return palettes_[size_t(n)]; }
    uint8_t Pixel(int page, int x, int y) const { return pages_[size_t(page)][size_t(y) * kScreenWidth + size_t(x)]; }
    struct Cell {
        uint16_t code = 0;  // the byte, or the Shift-JIS pair of a double-width character
        uint8_t attribute = 7;
        uint8_t kind = 0;   // kEmpty, kSingle, kDoubleLeft, kDoubleRight
    };
    static constexpr uint8_t kEmpty = 0, kSingle = 1, kDoubleLeft = 2, kDoubleRight = 3;
    const Cell& CellAt(int column, int row) const { return text_[size_t(row) * kTextColumns + size_t(column)]; }
    int CursorColumn() const { return column_; }
    int CursorRow() const { return row_; }

    static Palette16 DefaultPalette();
    // Text attribute bits: colour in PC-98 order (blue 1, red 2, green 4),
    // reverse, secret.
    static constexpr uint8_t kColourMask = 7, kReverse = 8, kSecret = 16;

private:
    using Page = std::vector<uint8_t>;

    void Write(std::string_view bytes);
    size_t Escape(std::string_view bytes, size_t at);
    static uint8_t ApplySgr(uint8_t attribute, int sgr);
    void Put(uint16_t code, uint8_t kind);
    void NewLine();
    void ScrollText(int top, int bottom, int left, int right, int mode, Cell fill);
    void ClearText(int fromCell, int toCell);
    Cell FillCell(int32_t colour, int32_t character) const;

    void PutPixel(Page& page, int x, int y, uint8_t colour);
    void Line(int x1, int y1, int x2, int y2, uint8_t colour);
    void Box(int x1, int y1, int x2, int y2, uint8_t border, uint8_t fill, bool filled);
    void Circle(int cx, int cy, int r, uint8_t colour, bool filled, uint8_t fill);
    void Move(const MimpiAction& a);
    void XCopy(const MimpiAction& a);
    void VCopy(const MimpiAction& a);
    void DrawPicture(const MagPicture& picture, int x, int y);
    void LoadMag(const MimpiAction& a);
    Page* PageAt(int32_t n);
    void Log(const std::string& message) const {
        if (log_) log_(message);
    }

    PictureSource& pictures_;
    WrdLog log_;

    std::vector<Cell> text_;
    int column_ = 0, row_ = 0;
    uint8_t attribute_ = 7;
    int savedColumn_ = 0, savedRow_ = 0;
    uint8_t savedAttribute_ = 7;
    bool textOn_ = true, graphicsOn_ = true;

    std::array<Page, 2> pages_;
    std::vector<Page> extraPages_;
    int drawPage_ = 0, shownPage_ = 0;
    uint8_t planeMask_ = 0x0F;
    std::array<Palette16, kPaletteSlots> palettes_;

    struct Fade {
        bool running = false;
        Palette16 from, to;
        int toSlot = 0;
        uint32_t start = 0, duration = 0;
    } fade_;

    bool changed_ = true;
};

}  // namespace velmora::wrd
