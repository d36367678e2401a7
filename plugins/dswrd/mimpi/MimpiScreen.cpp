/*
 * Keeps the screen that a MIMPI script draws on and paints it into a 32-bit image. Run applies one
 * action at a time to a grid of text cells, two graphics pages of 4-bit pixels, optional extra
 * pages and a set of palette slots. Pixels stay palette indices until Render, which looks them up
 * in slot 0 and lays the text on top, so palette changes and fades need no redrawing. AdvanceFade
 * moves a running fade by song tick, apart from Run. Both raise a changed flag that TakeChanged
 * reads and clears.
 */
#include "plugins/dswrd/mimpi/MimpiScreen.h"

#include "platform/TextCodec.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace velmora::wrd {

namespace {


// Escape colours 30-37 and 40-47 come in ANSI order, 16-23 in PC-98 order;
// the attribute keeps PC-98 order (blue 1, red 2, green 4).
constexpr uint8_t kFromAnsi[8] = {0, 2, 4, 6, 1, 3, 5, 7};
// The index is the code minus 16, and the result is the blue 1, red 2, green 4 bit set that
// Digital reads: code 17 gives 2 (red), code 18 gives 1 (blue).
constexpr uint8_t kFromPc98[8] = {0, 2, 1, 3, 4, 6, 5, 7};

// The three colour bits switch whole channels of an opaque ARGB value. Colour 5 is green plus blue
// and gives 0xFF00FFFF, cyan.
uint32_t Digital(uint8_t colour) {
    return 0xFF000000u | (colour & 2 ? 0xFF0000u : 0) | (colour & 4 ? 0x00FF00u : 0) | (colour & 1 ? 0x0000FFu : 0);
}

// Multiplying by 17 stretches a 4-bit level over the full byte: 0 stays 0, 8 becomes 136 and 15
// becomes 255.
uint32_t Argb(const Rgb12& c) { return 0xFF000000u | uint32_t(c.r * 17) << 16 | uint32_t(c.g * 17) << 8 | uint32_t(c.b * 17); }

// The test for an empty argument must come before the clamp: kDefault is INT32_MIN, so clamping it
// would give the lower bound instead of the fallback.
int Clamp(int32_t v, int lo, int hi, int fallback) { return v == kDefault ? fallback : std::clamp<int>(v, lo, hi); }

}  // namespace

// Reset gives the text grid and both pages their size. The other methods index them without
// checking, so it has to run before any action.
MimpiScreen::MimpiScreen(PictureSource& pictures, WrdLog log) : pictures_(pictures), log_(std::move(log)) { Reset(); }

Palette16 MimpiScreen::DefaultPalette() {
    // Black, the seven full colours in PC-98 order, grey, then the seven at half strength.
    Palette16 p{};
    // The bits of the index pick the channels. Index 3 is red and blue, so entry 3 becomes {15, 0,
    // 15} and entry 11 becomes {8, 0, 8}.
    for (uint8_t i = 1; i < 8; ++i) {
        auto full = [&](uint8_t level) { return Rgb12{uint8_t(i & 2 ? level : 0), uint8_t(i & 4 ? level : 0), uint8_t(i & 1 ? level : 0)}; };
        p[i] = full(15);
        p[size_t(i) + 8] = full(8);
    }
    // Entry 8 is set by hand because the loop starts at 1 and never reaches it; it would otherwise
    // stay black like entry 0.
    p[8] = {10, 10, 10};
    return p;
}

void MimpiScreen::Reset() {
    text_.assign(size_t(kTextColumns) * kTextRows, Cell{});
    column_ = row_ = 0;
    attribute_ = savedAttribute_ = 7;
    savedColumn_ = savedRow_ = 0;
    textOn_ = graphicsOn_ = true;
    for (Page& page : pages_) page.assign(size_t(kScreenWidth) * kScreenHeight, 0);
    extraPages_.clear();
    drawPage_ = shownPage_ = 0;
    planeMask_ = 0x0F;
    palettes_.fill(DefaultPalette());
    fade_ = {};
    changed_ = true;
}

// Reading the flag also clears it, so a second call in a row returns false until Run or
// AdvanceFade changes something again.
bool MimpiScreen::TakeChanged() { return std::exchange(changed_, false); }

// The flag is raised before the action is looked at, so even an action that ends up doing nothing
// asks for a new image.
void MimpiScreen::Run(const MimpiAction& a) {
    changed_ = true;
    switch (a.op) {
    case MimpiOp::Startup:
        Reset();
        // Reset has just selected page 0 and opened all four planes, so the picture lands there
        // complete. Its palette goes into slot 0 because that is the slot Render shows. Without a
        // default picture the screen stays blank.
        if (const MagPicture* background = pictures_.DefaultPicture()) {
            DrawPicture(*background, background->x0, background->y0);
            if (background->palette) palettes_[0] = *background->palette;
        }
        break;
    case MimpiOp::Text: Write(a.text); break;
    case MimpiOp::Newline: NewLine(); break;
    case MimpiOp::Color: attribute_ = ApplySgr(attribute_, a.Arg(0, 0)); break;
    case MimpiOp::Locate:
        // Scripts count columns and rows from 1 and the grid counts from 0, so the value is
        // clamped first and then lowered by one.
        column_ = Clamp(a.args[0], 1, kTextColumns, 1) - 1;
        row_ = Clamp(a.args[1], 1, kTextRows, 1) - 1;
        break;
    case MimpiOp::Tcls: {
        // An empty corner widens the rectangle to that edge of the screen, so a command without
        // arguments clears everything. Corners given in the wrong order leave the loops below with
        // nothing to do.
        int x1 = Clamp(a.args[0], 1, kTextColumns, 1) - 1, y1 = Clamp(a.args[1], 1, kTextRows, 1) - 1;
        int x2 = Clamp(a.args[2], 1, kTextColumns, kTextColumns) - 1, y2 = Clamp(a.args[3], 1, kTextRows, kTextRows) - 1;
        Cell fill = FillCell(a.args[4], a.args[5]);
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) text_[size_t(y) * kTextColumns + size_t(x)] = fill;
        break;
    }
    case MimpiOp::Scroll: {
        int x1 = Clamp(a.args[0], 1, kTextColumns, 1) - 1, y1 = Clamp(a.args[1], 1, kTextRows, 1) - 1;
        int x2 = Clamp(a.args[2], 1, kTextColumns, kTextColumns) - 1, y2 = Clamp(a.args[3], 1, kTextRows, kTextRows) - 1;
        ScrollText(y1, y2, x1, x2, a.Arg(4, 0), FillCell(a.args[5], a.Arg(6, ' ')));
        break;
    }
    case MimpiOp::Ton: textOn_ = a.Arg(0, 1) != 0; break;
    case MimpiOp::Gon: graphicsOn_ = a.Arg(0, 1) != 0; break;
    case MimpiOp::GScreen:
        // The current page is the fallback, so an empty argument changes only the other of the
        // two.
        drawPage_ = Clamp(a.args[0], 0, 1, drawPage_);
        shownPage_ = Clamp(a.args[1], 0, 1, shownPage_);
        break;
    case MimpiOp::GMode: planeMask_ = uint8_t(a.Arg(0, 0x0F) & 0x0F); break;
    case MimpiOp::GCls: {
        uint8_t planes = uint8_t(a.Arg(0, 0) & 0x0F);
        if (planes == 0) planes = 0x0F;
        // Works on the bits directly, not through PutPixel, so the write mask of @GMODE does not
        // apply here. Clearing plane 1 turns a pixel of 7 into 6.
        for (uint8_t& p : pages_[size_t(drawPage_)]) p &= uint8_t(~planes);
        break;
    }
    case MimpiOp::GInit:
        // Only the graphics state starts over. The text layer, the plane write mask and the extra
        // pages are kept, unlike in Reset.
        for (Page& page : pages_) std::fill(page.begin(), page.end(), 0);
        palettes_.fill(DefaultPalette());
        drawPage_ = shownPage_ = 0;
        fade_ = {};
        break;
    case MimpiOp::GLine: {
        if (a.args[3] == kDefault) break;  // at least four coordinates
        uint8_t c = uint8_t(a.Arg(4, 7) & 15);
        int mode = a.Arg(5, 0);
        if (mode == 0) Line(a.args[0], a.args[1], a.args[2], a.args[3], c);
        else Box(a.args[0], a.args[1], a.args[2], a.args[3], c, uint8_t(a.Arg(6, c) & 15), mode == 2);
        break;
    }
    case MimpiOp::GCircle: {
        if (a.args[3] == kDefault) break;
        uint8_t c = uint8_t(a.args[3] & 15);
        // The radius limit keeps the squares in Circle within an int and bounds the work of
        // filling. An empty fill colour takes the outline colour.
        Circle(a.Arg(0, 0), a.Arg(1, 0), std::clamp(a.Arg(2, 0), 0, 2048), c, a.Arg(4, 0) == 2, uint8_t(a.Arg(5, c) & 15));
        break;
    }
    case MimpiOp::GMove: Move(a); break;
    case MimpiOp::Pal: {
        int slot = a.Arg(0, 0);
        if (slot < 0 || slot >= kPaletteSlots) { Log("@PAL slot out of range"); break; }
        // Three hexadecimal digits per colour: green, red, blue.
        for (size_t i = 0; i < 16; ++i) {
            // Empty entries keep the colour the slot already has, so a script can change single
            // colours. The value 0xF80 means green 15, red 8, blue 0.
            int32_t v = a.args[i + 1];
            if (v == kDefault) continue;
            palettes_[size_t(slot)][i] = {uint8_t((v >> 4) & 15), uint8_t((v >> 8) & 15), uint8_t(v & 15)};
        }
        break;
    }
    case MimpiOp::PalRev: {
        int slot = a.Arg(0, 0);
        if (slot < 0 || slot >= kPaletteSlots) break;
        for (Rgb12& c : palettes_[size_t(slot)]) c = {uint8_t(15 - c.r), uint8_t(15 - c.g), uint8_t(15 - c.b)};
        break;
    }
    case MimpiOp::Fade: {
        int from = a.Arg(0, 0), to = a.Arg(1, 0);
        if (from < 0 || from >= kPaletteSlots || to < 0 || to >= kPaletteSlots) { Log("@FADE slot out of range"); break; }
        // A missing, zero or negative duration switches to the target at once. It also ensures
        // that AdvanceFade, which divides by the duration, never runs with zero.
        if (a.Arg(2, 0) <= 0) { palettes_[0] = palettes_[size_t(to)]; fade_.running = false; break; }
        // The fade holds its own copies of both palettes. Slot 0 is overwritten right below and
        // may itself be one of the two slots, and later changes to the slots do not disturb a fade
        // under way.
        fade_ = {true, palettes_[size_t(from)], palettes_[size_t(to)], to, a.tick, uint32_t(a.args[2])};
        palettes_[0] = fade_.from;
        break;
    }
    case MimpiOp::Mag: LoadMag(a); break;
    case MimpiOp::PLoad:
        if (const MagPicture* p = pictures_.Load(a.text, PictureSource::Kind::Pho)) DrawPicture(*p, 0, 0);
        break;
    case MimpiOp::Path: pictures_.AddSearchFolder(a.text); break;
    case MimpiOp::XCopy: XCopy(a); break;
    case MimpiOp::VsGet: {
        int n = std::clamp(a.Arg(0, 1), 0, kMaxExtraPages);
        // Assigning replaces the whole set with blank pages, so pictures kept in earlier extra
        // pages are lost even when the count stays the same.
        extraPages_.assign(size_t(n), Page(size_t(kScreenWidth) * kScreenHeight, 0));
        break;
    }
    case MimpiOp::VsRes: extraPages_.clear(); break;
    case MimpiOp::VCopy: VCopy(a); break;
    }
}

// The palette is computed from the tick alone, not from the previous step, so calls may come at
// uneven intervals and skip steps. Ticks before the start of the fade change nothing.
void MimpiScreen::AdvanceFade(uint32_t tick) {
    if (!fade_.running || tick < fade_.start) return;
    // Twelve equal steps from one palette to the other; the last one leaves
    // the target palette on screen.
    uint64_t step = std::min<uint64_t>(12, uint64_t(tick - fade_.start) * 12 / fade_.duration);
    Palette16 now;
    for (size_t i = 0; i < 16; ++i) {
        // The product is divided last and rounds towards the starting level. With start 1000,
        // duration 480 and tick 1250 the step is 250 * 12 / 480 = 6, and a level going from 15 to
        // 0 is then 15 - 90 / 12 = 8.
        auto mix = [&](uint8_t from, uint8_t to) { return uint8_t(from + (int(to) - int(from)) * int(step) / 12); };
        now[i] = {mix(fade_.from[i].r, fade_.to[i].r), mix(fade_.from[i].g, fade_.to[i].g), mix(fade_.from[i].b, fade_.to[i].b)};
    }
    if (now != palettes_[0]) { palettes_[0] = now; changed_ = true; }
    // Once stopped, the fade no longer writes slot 0, so palettes set there afterwards stay.
    if (step == 12) fade_.running = false;
}

// ---- text layer ----

MimpiScreen::Cell MimpiScreen::FillCell(int32_t colour, int32_t character) const {
    // Starts from plain white, not from the current attribute, so the fill colour does not depend
    // on the text written before.
    uint8_t attribute = ApplySgr(7, colour == kDefault ? 0 : colour);
    // The cell is marked as a single character so that Render does not pass over it: a space with
    // a reverse colour such as 41 then paints a solid red block.
    return Cell{uint16_t(character == kDefault || character == 0 ? ' ' : character & 0xFF), attribute, kSingle};
}

uint8_t MimpiScreen::ApplySgr(uint8_t attribute, int sgr) {
    if (sgr == 0) return 7;
    if (sgr == 7) return attribute | kReverse;
    if (sgr == 8) return attribute | kSecret;
    // Choosing a colour drops the reverse flag and the old colour but keeps the secret flag. After
    // 41 the cell is reverse red, and a following 31 makes it plain red.
    const uint8_t colourless = attribute & ~kColourMask & ~kReverse;
    if (sgr >= 16 && sgr <= 23) return uint8_t(colourless | kFromPc98[sgr - 16]);
    if (sgr >= 30 && sgr <= 37) return uint8_t(colourless | kFromAnsi[sgr - 30]);
    if (sgr >= 40 && sgr <= 47) return uint8_t(colourless | kReverse | kFromAnsi[sgr - 40]);
    return attribute;  // 1, 2, 4 and 5 (highlight, vertical line, underline, blink) change nothing shown
}

void MimpiScreen::NewLine() {
    column_ = 0;
    // On the bottom row the cursor stays where it is and the whole text moves up by one row
    // instead.
    if (++row_ >= kTextRows) {
        row_ = kTextRows - 1;
        ScrollText(0, kTextRows - 1, 0, kTextColumns - 1, 0, Cell{});
    }
}

void MimpiScreen::Put(uint16_t code, uint8_t kind) {
    int width = kind == kDoubleLeft ? 2 : 1;
    // After a character in the last column the cursor rests one past the edge, and the wrap waits
    // for the next character. A full line therefore does not scroll by itself, and code that turns
    // column_ into a cell index must allow for this position.
    if (column_ + width > kTextColumns) NewLine();  // wrap before a character that does not fit
    auto at = [&](int x) -> Cell& { return text_[size_t(row_) * kTextColumns + size_t(x)]; };
    // Writing over half of a double-width character clears its other half.
    for (int x = column_; x < column_ + width; ++x) {
        if (at(x).kind == kDoubleLeft && x + 1 < kTextColumns) at(x + 1) = Cell{};
        if (at(x).kind == kDoubleRight && x > 0) at(x - 1) = Cell{};
    }
    at(column_) = Cell{code, attribute_, kind};
    // The right half repeats the code, but its kind tells Render to skip it and lets the check
    // above find the left half.
    if (width == 2) at(column_ + 1) = Cell{code, attribute_, kDoubleRight};
    column_ += width;
}

void MimpiScreen::Write(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        uint8_t c = uint8_t(bytes[i]);
        if (c == 0x1B) { i = Escape(bytes, i + 1); continue; }
        // Tab stops lie at multiples of 8: column 3 goes to 8 and column 8 to 16, held at the last
        // column.
        if (c == '\t') { column_ = std::min(kTextColumns - 1, (column_ / 8 + 1) * 8); ++i; continue; }
        if (c == '\r') { column_ = 0; ++i; continue; }
        // A line feed only moves down, so the column that NewLine sets to zero is put back.
        if (c == '\n') { int keep = column_; NewLine(); column_ = keep; ++i; continue; }
        if (c == '\b') { column_ = std::max(0, column_ - 1); ++i; continue; }
        if (c < 0x20 || c == 0x7F) { ++i; continue; }
        // A lead byte at the very end of the text has no partner and falls through to be stored as
        // a single character, which avoids reading past the end.
        if (IsSjisLeadByte(c) && i + 1 < bytes.size()) {
            Put(uint16_t(c << 8 | uint8_t(bytes[i + 1])), kDoubleLeft);
            i += 2;
            continue;
        }
        Put(c, kSingle);
        ++i;
    }
}

// One escape sequence starting after ESC; returns where the text goes on.
size_t MimpiScreen::Escape(std::string_view bytes, size_t at) {
    if (at >= bytes.size()) return at;
    char kind = bytes[at];
    if (kind != '[') {
        // Without a bracket the sequence is one character long. D moves down in the same column, E
        // also returns to column 0, and M moves up, or scrolls the text down when already on the
        // top row. Unknown letters are swallowed.
        if (kind == 'D') { int keep = column_; NewLine(); column_ = keep; }
        else if (kind == 'E') NewLine();
        else if (kind == 'M') {
            if (row_ > 0) --row_;
            else ScrollText(0, kTextRows - 1, 0, kTextColumns - 1, 1, Cell{});
        } else if (kind == '*') { ClearText(0, kTextColumns * kTextRows); column_ = row_ = 0; }
        return at + 1;
    }
    size_t p = at + 1;
    std::vector<int> values;
    bool private_ = false;
    // -1 marks a parameter without digits, for which value() supplies the default. "[;5H" gives
    // {-1, 5} and so goes to row 1, column 5.
    int current = -1;
    for (; p < bytes.size(); ++p) {
        char ch = bytes[p];
        // The cap is applied at every digit, so a long run of digits cannot overflow.
        if (ch >= '0' && ch <= '9') { current = std::min(10000, (current < 0 ? 0 : current) * 10 + (ch - '0')); continue; }
        if (ch == ';') { values.push_back(current); current = -1; continue; }
        if (ch == '>' || ch == '?' || ch == '=') { private_ = true; continue; }
        break;
    }
    // The last parameter has no semicolon after it. Storing it even when empty means the list is
    // never empty, so a bare "[m" still runs its loop once and resets the attribute.
    values.push_back(current);
    // A sequence cut off by the end of the text is dropped; nothing of it carries over to the next
    // Text action.
    if (p >= bytes.size()) return p;
    char final = bytes[p];
    auto value = [&](size_t i, int fallback) { return i < values.size() && values[i] >= 0 ? values[i] : fallback; };
    const int cells = kTextColumns * kTextRows;
    // With the cursor waiting past the right edge, an unlimited column would point at the first
    // cell of the next row and the erase commands would hit the wrong line.
    const int here = row_ * kTextColumns + std::min(column_, kTextColumns - 1);
    if (private_) return p + 1;  // cursor and function-key line switches
    switch (final) {
    case 'H': case 'f':
        row_ = std::clamp(value(0, 1), 1, kTextRows) - 1;
        column_ = std::clamp(value(1, 1), 1, kTextColumns) - 1;
        break;
    case 'A': row_ = std::max(0, row_ - value(0, 1)); break;
    case 'B': row_ = std::min(kTextRows - 1, row_ + value(0, 1)); break;
    case 'C': column_ = std::min(kTextColumns - 1, column_ + value(0, 1)); break;
    case 'D': column_ = std::max(0, std::min(column_, kTextColumns - 1) - value(0, 1)); break;
    case 'J':
        if (value(0, 0) == 0) ClearText(here, cells);
        else if (value(0, 0) == 1) ClearText(0, here + 1);
        else { ClearText(0, cells); column_ = row_ = 0; }
        break;
    case 'K': {
        int lineStart = row_ * kTextColumns;
        if (value(0, 0) == 0) ClearText(here, lineStart + kTextColumns);
        else if (value(0, 0) == 1) ClearText(lineStart, here + 1);
        else ClearText(lineStart, lineStart + kTextColumns);
        break;
    }
    // Deleting and inserting lines are scrolls of the part from the cursor row down. More repeats
    // than there are rows would change nothing further, hence the limit.
    case 'M': for (int n = std::min(value(0, 1), kTextRows); n > 0; --n) ScrollText(row_, kTextRows - 1, 0, kTextColumns - 1, 0, Cell{}); break;
    case 'L': for (int n = std::min(value(0, 1), kTextRows); n > 0; --n) ScrollText(row_, kTextRows - 1, 0, kTextColumns - 1, 1, Cell{}); break;
    case 's': savedColumn_ = column_; savedRow_ = row_; savedAttribute_ = attribute_; break;
    case 'u': column_ = savedColumn_; row_ = savedRow_; attribute_ = savedAttribute_; break;
    // Codes apply from left to right and the order matters: "31;7" gives reverse red, while "7;31"
    // gives plain red because a colour drops the reverse flag.
    case 'm': for (size_t i = 0; i < values.size(); ++i) attribute_ = ApplySgr(attribute_, value(i, 0)); break;
    default: break;
    }
    return p + 1;
}

void MimpiScreen::ClearText(int fromCell, int toCell) {
    // The range runs up to but not including toCell. Holding toCell at or above fromCell turns a
    // backwards range into an empty one.
    fromCell = std::clamp(fromCell, 0, kTextColumns * kTextRows);
    toCell = std::clamp(toCell, fromCell, kTextColumns * kTextRows);
    std::fill(text_.begin() + fromCell, text_.begin() + toCell, Cell{});
}

// Scrolls a rectangle of cells: 0 up, 1 down, 2 right, 3 left; the freed row
// or column takes `fill`.
void MimpiScreen::ScrollText(int top, int bottom, int left, int right, int mode, Cell fill) {
    if (top > bottom || left > right) return;
    auto at = [&](int x, int y) -> Cell& { return text_[size_t(y) * kTextColumns + size_t(x)]; };
    switch (mode) {
    case 0:
        for (int y = top; y < bottom; ++y) for (int x = left; x <= right; ++x) at(x, y) = at(x, y + 1);
        for (int x = left; x <= right; ++x) at(x, bottom) = fill;
        break;
    case 1:
        // Rows are copied from the bottom up here, and from the top down in mode 0, so that each
        // row is read before it is overwritten. Modes 2 and 3 order their columns for the same
        // reason.
        for (int y = bottom; y > top; --y) for (int x = left; x <= right; ++x) at(x, y) = at(x, y - 1);
        for (int x = left; x <= right; ++x) at(x, top) = fill;
        break;
    case 2:
        for (int y = top; y <= bottom; ++y) {
            for (int x = right; x > left; --x) at(x, y) = at(x - 1, y);
            at(left, y) = fill;
        }
        break;
    case 3:
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x < right; ++x) at(x, y) = at(x + 1, y);
            at(right, y) = fill;
        }
        break;
    default: break;
    }
}

// ---- graphics ----

MimpiScreen::Page* MimpiScreen::PageAt(int32_t n) {
    // An empty page number means the current drawing page. Numbers other than 0 and 1 give null,
    // which callers must check.
    if (n == kDefault) return &pages_[size_t(drawPage_)];
    return n == 0 || n == 1 ? &pages_[size_t(n)] : nullptr;
}

void MimpiScreen::PutPixel(Page& page, int x, int y, uint8_t colour) {
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
    uint8_t& p = page[size_t(y) * kScreenWidth + size_t(x)];
    // Only the planes in the write mask change. With mask 3, writing 5 over 12 keeps 12 and adds 5
    // & 3 = 1, giving 13.
    p = uint8_t((p & ~planeMask_) | (colour & planeMask_));
}

void MimpiScreen::Line(int x1, int y1, int x2, int y2, uint8_t colour) {
    // Coordinates far outside the screen are drawn only where they cross it.
    x1 = std::clamp(x1, -4096, 4096); x2 = std::clamp(x2, -4096, 4096);
    y1 = std::clamp(y1, -4096, 4096); y2 = std::clamp(y2, -4096, 4096);
    Page& page = pages_[size_t(drawPage_)];
    // Bresenham's method with one error term for all directions, which is why dy is kept negative.
    // From (0,0) to (4,2) it starts with err 2 and sets (0,0), (1,1), (2,1), (3,2) and (4,2). Both
    // ends are drawn, and equal ends give one pixel.
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1, err = dx + dy;
    for (;;) {
        PutPixel(page, x1, y1, colour);
        if (x1 == x2 && y1 == y2) break;
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x1 += sx; }
        if (e2 <= dx) { err += dx; y1 += sy; }
    }
}

void MimpiScreen::Box(int x1, int y1, int x2, int y2, uint8_t border, uint8_t fill, bool filled) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    Page& page = pages_[size_t(drawPage_)];
    if (filled) {
        // The loops are cut to the screen first, so a huge rectangle costs no more than a full
        // page. The border is drawn afterwards and lies on top of the fill.
        for (int y = std::max(y1, 0); y <= std::min(y2, kScreenHeight - 1); ++y)
            for (int x = std::max(x1, 0); x <= std::min(x2, kScreenWidth - 1); ++x) PutPixel(page, x, y, fill);
    }
    Line(x1, y1, x2, y1, border);
    Line(x1, y2, x2, y2, border);
    Line(x1, y1, x1, y2, border);
    Line(x2, y1, x2, y2, border);
}

void MimpiScreen::Circle(int cx, int cy, int r, uint8_t colour, bool filled, uint8_t fill) {
    cx = std::clamp(cx, -4096, 4096);
    cy = std::clamp(cy, -4096, 4096);
    Page& page = pages_[size_t(drawPage_)];
    if (filled) {
        for (int y = -r; y <= r; ++y) {
            if (cy + y < 0 || cy + y >= kScreenHeight) continue;
            for (int x = -r; x <= r; ++x)
                if (x * x + y * y <= r * r) PutPixel(page, cx + x, cy + y, fill);
        }
    }
    // Walks one eighth of the circle and mirrors each point into the other seven parts. The sign
    // of err tells whether the next point can keep its x or must step inwards. Radius 0 sets just
    // the centre.
    int x = r, y = 0, err = 1 - r;
    while (x >= y) {
        const int points[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
        for (const auto& p : points) PutPixel(page, cx + p[0], cy + p[1], colour);
        ++y;
        if (err < 0) err += 2 * y + 1;
        else { --x; err += 2 * (y - x) + 1; }
    }
}

// @GMOVE: the planes are byte-wide, so the block's left edge and its
// destination fall to a multiple of 8 and its right edge reaches the end of
// its byte.
void MimpiScreen::Move(const MimpiAction& a) {
    if (a.args[5] == kDefault) return;
    Page* src = PageAt(a.args[6]);
    Page* dst = PageAt(a.args[7]);
    if (!src || !dst) { Log("@GMOVE page out of range"); return; }
    // Clearing the low three bits moves the left edge down and setting them moves the right edge
    // up: 13 to 20 becomes 8 to 23, two whole bytes.
    int x1 = std::clamp(a.args[0], 0, kScreenWidth - 1) & ~7, x2 = std::clamp(a.args[2], 0, kScreenWidth - 1) | 7;
    int y1 = std::clamp(a.args[1], 0, kScreenHeight - 1), y2 = std::clamp(a.args[3], 0, kScreenHeight - 1);
    int xd = std::clamp(a.args[4], -kScreenWidth, kScreenWidth) & ~7, yd = std::clamp(a.args[5], -kScreenHeight, kScreenHeight);
    if (x1 > x2 || y1 > y2) return;
    int w = x2 - x1 + 1, h = y2 - y1 + 1;
    bool swap = a.Arg(8, 0) == 1;
    // The source is copied out first, so that overlapping areas on one page do not read pixels
    // already written.
    Page block(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) block[size_t(y) * size_t(w) + size_t(x)] = (*src)[size_t(y1 + y) * kScreenWidth + size_t(x1 + x)];
    // The old destination pixels must go back to the source before the last loop overwrites them.
    // Places where the destination lies off the screen leave the source as it was.
    if (swap) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int tx = xd + x, ty = yd + y;
                if (tx < 0 || ty < 0 || tx >= kScreenWidth || ty >= kScreenHeight) continue;
                PutPixel(*src, x1 + x, y1 + y, (*dst)[size_t(ty) * kScreenWidth + size_t(tx)]);
            }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) PutPixel(*dst, xd + x, yd + y, block[size_t(y) * size_t(w) + size_t(x)]);
}

void MimpiScreen::XCopy(const MimpiAction& a) {
    Page* src = PageAt(a.Arg(6, drawPage_));
    Page* dst = PageAt(a.Arg(7, drawPage_));
    if (!src || !dst) { Log("^XCOPY page out of range"); return; }
    int x1 = std::clamp(a.Arg(0, 0), 0, kScreenWidth - 1), y1 = std::clamp(a.Arg(1, 0), 0, kScreenHeight - 1);
    int x2 = std::clamp(a.Arg(2, kScreenWidth - 1), 0, kScreenWidth - 1), y2 = std::clamp(a.Arg(3, kScreenHeight - 1), 0, kScreenHeight - 1);
    int tx = std::clamp(a.Arg(4, 0), -kScreenWidth, kScreenWidth), ty = std::clamp(a.Arg(5, 0), -kScreenHeight, kScreenHeight);
    if (x1 > x2 || y1 > y2) return;
    int w = x2 - x1 + 1, h = y2 - y1 + 1;
    int method = a.Arg(8, 0);
    // The arguments from the tenth on mean something different for each method: line counts for
    // 10, four pattern rows and a colour for 9, plane numbers for 12.
    const int32_t* opt = &a.args[9];
    Page block(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) block[size_t(y) * size_t(w) + size_t(x)] = (*src)[size_t(y1 + y) * kScreenWidth + size_t(x1 + x)];
    auto target = [&](int x, int y) -> uint8_t {
        if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
        return (*dst)[size_t(y) * kScreenWidth + size_t(x)];
    };
    int copied = 0, skipped = 0;
    int copyLines = std::max(1, opt[0] == kDefault ? 1 : opt[0]), skipLines = std::max(0, opt[1] == kDefault ? 1 : opt[1]);
    for (int y = 0; y < h; ++y) {
        if (method == 10) {  // interlaced: copy some lines, skip some
            // With 2 lines to copy and 1 to skip, rows 0 and 1 are copied, row 2 is skipped, and
            // row 3 resets both counts and is copied as the first of the next group.
            if (copied == copyLines) { if (skipped++ < skipLines) continue; copied = 0; skipped = 0; }
            ++copied;
        }
        for (int x = 0; x < w; ++x) {
            int sx = x, sy = y;
            if (method == 5 || method == 7) sx = w - 1 - x;
            if (method == 6 || method == 7) sy = h - 1 - y;
            uint8_t s = block[size_t(sy) * size_t(w) + size_t(sx)];
            int dx = tx + x, dy = ty + y;
            // The second remainder is needed because % keeps the sign in C++: a dx of -1 wraps to
            // the last column.
            if (method == 11) { dx = ((dx % kScreenWidth) + kScreenWidth) % kScreenWidth; dy = ((dy % kScreenHeight) + kScreenHeight) % kScreenHeight; }
            uint8_t d = target(dx, dy), out = s;
            switch (method) {
            case 1: case 8: if (s == 0) continue; break;
            case 2: out = d ^ s; break;
            case 3: out = d & s; break;
            case 4: out = d | s; break;
            case 9: {
                // The pattern row follows the line within the block, but its bit follows the
                // destination column, so it stays aligned to screen bytes. Clear bits copy the
                // source; set bits take the given colour, or leave the destination alone when that
                // colour is 16.
                int32_t pattern = opt[y % 4] == kDefault ? 0 : opt[y % 4];
                if (pattern & (0x80 >> (dx & 7))) {
                    int32_t colour = opt[4] == kDefault ? 0 : opt[4];
                    if (colour == 16) continue;
                    out = uint8_t(colour & 15);
                }
                break;
            }
            case 12: {
                int from = std::clamp(opt[0] == kDefault ? 0 : opt[0], 0, 3), to = std::clamp(opt[1] == kDefault ? 0 : opt[1], 0, 3);
                // Moves a single plane and keeps the other three of the destination. From plane 0
                // to plane 2, source 1 over destination 8 gives 12.
                out = uint8_t((d & ~(1 << to)) | (((s >> from) & 1) << to));
                break;
            }
            default: break;
            }
            PutPixel(*dst, dx, dy, out);
        }
    }
}

void MimpiScreen::VCopy(const MimpiAction& a) {
    int s = a.Arg(6, 0), t = a.Arg(7, 0);
    bool toReal = a.Arg(8, 0) != 0;
    // The last argument sets the direction, and with it which page number counts extra pages and
    // which counts real ones. Without a preceding @VSGET there are no extra pages and either
    // direction ends in the log message.
    Page* from = toReal ? (s >= 0 && size_t(s) < extraPages_.size() ? &extraPages_[size_t(s)] : nullptr) : PageAt(s);
    Page* to = toReal ? PageAt(t) : (t >= 0 && size_t(t) < extraPages_.size() ? &extraPages_[size_t(t)] : nullptr);
    if (!from || !to) { Log("^VCOPY page out of range"); return; }
    int x1 = std::clamp(a.Arg(0, 0), 0, kScreenWidth - 1), y1 = std::clamp(a.Arg(1, 0), 0, kScreenHeight - 1);
    int x2 = std::clamp(a.Arg(2, kScreenWidth - 1), 0, kScreenWidth - 1), y2 = std::clamp(a.Arg(3, kScreenHeight - 1), 0, kScreenHeight - 1);
    int tx = std::clamp(a.Arg(4, 0), -kScreenWidth, kScreenWidth), ty = std::clamp(a.Arg(5, 0), -kScreenHeight, kScreenHeight);
    Page copy = *from;
    // The pixels go through PutPixel, so the plane write mask holds for extra pages as well and
    // the part beyond the edges is cut off.
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) PutPixel(*to, tx + x - x1, ty + y - y1, copy[size_t(y) * kScreenWidth + size_t(x)]);
}

void MimpiScreen::DrawPicture(const MagPicture& picture, int x, int y) {
    Page& page = pages_[size_t(drawPage_)];
    for (int row = 0; row < picture.height; ++row) {
        int ty = y + row;
        // Rows off the screen are passed over whole, while columns are clipped one by one in
        // PutPixel. The pixel array must hold width times height entries, row after row.
        if (ty < 0 || ty >= kScreenHeight) continue;
        for (int col = 0; col < picture.width; ++col)
            PutPixel(page, x + col, ty, picture.pixels[size_t(row) * size_t(picture.width) + size_t(col)]);
    }
}

// @MAG(file, x, y, s, p): p 0 draws the picture and shows its palette, 1
// draws it and only stores the palette, 2 stores the palette alone. The
// palette always goes to slot 17, and to 18 or 19 by the drawing page.
void MimpiScreen::LoadMag(const MimpiAction& a) {
    const MagPicture* picture = pictures_.Load(a.text, PictureSource::Kind::Mag);
    if (!picture) return;
    int mode = a.Arg(2, 0);
    // A column given by the script falls to a multiple of 8, while the picture's own position is
    // used as it stands.
    if (mode != 2) DrawPicture(*picture, a.args[0] == kDefault ? picture->x0 : (a.args[0] & ~7),
                               a.args[1] == kDefault ? picture->y0 : a.args[1]);
    if (picture->palette) {
        palettes_[17] = *picture->palette;
        palettes_[drawPage_ == 0 ? 18 : 19] = *picture->palette;
        if (mode == 0) palettes_[0] = *picture->palette;
    }
}

// The caller's buffer must hold 480 rows of at least 640 pixels, with stride counted in pixels.
// All of it is painted black first, so the bands outside the graphics area and a switched-off
// layer show black.
void MimpiScreen::Render(uint32_t* argb, size_t stride, const TextGlyphs& glyphs) const {
    for (int y = 0; y < 480; ++y) std::fill(argb + size_t(y) * stride, argb + size_t(y) * stride + 640, 0xFF000000u);
    uint32_t* top = argb + size_t(kScreenTop) * stride;
    if (graphicsOn_) {
        uint32_t lut[16];
        for (size_t i = 0; i < 16; ++i) lut[i] = Argb(palettes_[0][i]);
        const Page& page = pages_[size_t(shownPage_)];
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) top[size_t(y) * stride + size_t(x)] = lut[page[size_t(y) * kScreenWidth + size_t(x)] & 15];
    }
    if (!textOn_) return;
    for (int row = 0; row < kTextRows; ++row) {
        for (int col = 0; col < kTextColumns; ++col) {
            const Cell& cell = text_[size_t(row) * kTextColumns + size_t(col)];
            // The left half of a wide character draws both halves, so the right one is skipped.
            // Secret text stays in the grid but leaves the graphics visible.
            if (cell.kind == kEmpty || cell.kind == kDoubleRight || (cell.attribute & kSecret)) continue;
            int width = cell.kind == kDoubleLeft ? 16 : 8;
            uint16_t rows[16] = {};
            bool have;
            if (width == 16) have = glyphs.FullWidth(cell.code, rows);
            else {
                uint8_t half[16] = {};
                have = glyphs.HalfWidth(uint8_t(cell.code), half);
                // Half-width rows move to the high byte so that the same 0x8000 mask reads both
                // widths from the left.
                for (int i = 0; i < 16; ++i) rows[i] = uint16_t(half[i] << 8);
            }
            // A character without a glyph counts as blank: invisible normally, a solid block in
            // reverse.
            if (!have) std::fill(rows, rows + 16, uint16_t(0));
            uint32_t colour = Digital(cell.attribute & kColourMask);
            bool reverse = cell.attribute & kReverse;
            int px = col * 8;
            // Keeps a 16-pixel glyph from running past the right edge of the picture.
            width = std::min(width, kScreenWidth - px);
            for (int y = 0; y < 16; ++y) {
                uint32_t* line = top + size_t(row * 16 + y) * stride + size_t(px);
                for (int x = 0; x < width; ++x) {
                    bool ink = rows[y] & (0x8000 >> x);
                    // Reverse paints the cell and leaves the strokes as holes.
                    if (ink != reverse) line[x] = colour;
                }
            }
        }
    }
}

}  // namespace velmora::wrd
