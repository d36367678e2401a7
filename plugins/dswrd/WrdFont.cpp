/*
 * Loads two bitmap fonts from gzipped PCF files and serves their characters as fixed cells, one
 * set for single bytes and one for Shift-JIS pairs. ReadGzip inflates a file, and ReadPcf walks
 * its tables through a bounds-checked reader, using a slot function to turn each character code
 * into an index of the cell table. Lookups convert a Shift-JIS pair to a row and cell and then use
 * the same index formula, so the two must stay in step. The shared font is built at its first use
 * and kept for the life of the process.
 */
#include "plugins/dswrd/WrdFont.h"

#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace velmora::wrd {

namespace {

// The Accelerators, Metrics, Bitmaps and Encodings values are table types, while the ByteMsb,
// BitMsb and CompressedMetrics values are bits of a table's format word. Equal numbers in the two
// groups are unrelated.
constexpr uint32_t kPcfAccelerators = 1u << 1;
constexpr uint32_t kPcfMetrics = 1u << 2;
constexpr uint32_t kPcfBitmaps = 1u << 3;
constexpr uint32_t kPcfEncodings = 1u << 5;
constexpr uint32_t kPcfBdfAccelerators = 1u << 8;
constexpr uint32_t kPcfByteMsb = 1u << 2;
constexpr uint32_t kPcfBitMsb = 1u << 3;
constexpr uint32_t kPcfCompressedMetrics = 0x100;
constexpr size_t kMaxFontBytes = 16u << 20;

// Bounds-checked reads from one table of a PCF file.
class PcfReader {
public:
    PcfReader(std::span<const uint8_t> bytes, size_t offset, size_t size) : bytes_(bytes) {
        if (offset > bytes.size()) offset = bytes.size();
        begin_ = offset;
        // The size is compared with what remains after the offset, so a huge offset plus size
        // cannot wrap round.
        end_ = size > bytes.size() - offset ? bytes.size() : offset + size;
        pos_ = begin_;
    }
    bool ok() const { return ok_; }
    void seek(size_t rel) {
        if (rel > end_ - begin_) {
            ok_ = false;
            pos_ = end_;
        } else {
            pos_ = begin_ + rel;
        }
    }
    size_t tell() const { return pos_ - begin_; }
    uint32_t u32le() { return read(4, false); }
    uint32_t u32(bool msb) { return read(4, msb); }
    uint32_t u16(bool msb) { return read(2, msb); }
    uint32_t u8() { return read(1, false); }
    std::span<const uint8_t> span(size_t rel, size_t n) const {
        if (rel > end_ - begin_ || n > end_ - begin_ - rel) return {};
        return bytes_.subspan(begin_ + rel, n);
    }

private:
    // A read past the end returns 0 and clears ok_, which nothing sets again. Callers can
    // therefore read a run of fields and check ok() once afterwards.
    uint32_t read(int n, bool msb) {
        if (static_cast<size_t>(n) > end_ - pos_) {
            ok_ = false;
            pos_ = end_;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            const uint32_t b = bytes_[pos_ + static_cast<size_t>(i)];
            // The bytes 01 02 give 0x0102 with msb set and 0x0201 without.
            v = msb ? (v << 8) | b : v | (b << (8 * i));
        }
        pos_ += static_cast<size_t>(n);
        return v;
    }
    std::span<const uint8_t> bytes_;
    size_t begin_ = 0, end_ = 0, pos_ = 0;
    bool ok_ = true;
};

// The extent of a glyph's ink: columns from lsb up to rsb, measured from the origin, and rows
// above (ascent) and below (descent) the baseline.
struct Metric {
    int lsb = 0, rsb = 0, ascent = 0, descent = 0;
};

std::vector<uint8_t> ReadGzip(const std::string& path) {
    std::vector<uint8_t> out;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t buf[1 << 15];
    for (;;) {
        const int n = gzread(f, buf, sizeof buf);
        // A read error ends the loop as the end of the file does, so the bytes inflated so far are
        // returned. A file that inflates past the limit gives an empty result instead.
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
        if (out.size() > kMaxFontBytes) {
            out.clear();
            break;
        }
    }
    gzclose(f);
    return out;
}

int SingleSlot(int byte1, int byte2) { return byte1 == 0 && byte2 >= 0 && byte2 < 256 ? byte2 : -1; }

// Valid bytes run from 0x21 to 0x7E, which makes 94 rows of 94 cells. Bytes 0x30 0x21 are row 16,
// cell 1, so the slot is 15 * 94 + 0 = 1410.
int DoubleSlot(int byte1, int byte2) {
    const int row = byte1 - 0x20, cell = byte2 - 0x20;
    if (row < 1 || row > 94 || cell < 1 || cell > 94) return -1;
    return (row - 1) * 94 + (cell - 1);
}

std::string FontDir() {
    const char* env = std::getenv("VELMORA_WRD_FONT_DIR");
    return env && *env ? std::string(env) : std::string("/usr/share/fonts/X11/misc");
}

}  // namespace

// `out` gets its full number of blank cells before anything is parsed, so it has the right size
// even on failure. A false return can still leave some cells filled. A glyph that is unusable by
// itself is skipped and its cell stays blank.
bool WrdFont::ReadPcf(std::span<const uint8_t> pcf, int cellWidth, std::vector<Glyph>& out, int slots,
                      int (*slotOf)(int, int)) {
    out.assign(static_cast<size_t>(slots), Glyph{});
    for (Glyph& g : out) g.width = cellWidth;
    PcfReader head(pcf, 0, pcf.size());
    if (head.u32le() != 0x70636601u) return false;  // "\1fcp"
    const uint32_t tableCount = head.u32le();
    if (!head.ok() || tableCount > 64) return false;
    struct Table {
        uint32_t format = 0, size = 0, offset = 0;
        bool found = false;
    } metrics, bitmaps, encodings, accel;
    for (uint32_t i = 0; i < tableCount; ++i) {
        const uint32_t type = head.u32le();
        // Braces evaluate their items from left to right, which keeps the three reads in file
        // order; ordinary call arguments would not guarantee that.
        Table t{head.u32le(), head.u32le(), head.u32le(), true};
        // The BDF accelerators win over the plain ones, whichever comes first in the file.
        if (type == kPcfMetrics) metrics = t;
        else if (type == kPcfBitmaps) bitmaps = t;
        else if (type == kPcfEncodings) encodings = t;
        else if (type == kPcfBdfAccelerators || (type == kPcfAccelerators && !accel.found)) accel = t;
    }
    if (!head.ok() || !metrics.found || !bitmaps.found || !encodings.found) return false;

    // Glyph metrics.
    PcfReader m(pcf, metrics.offset, metrics.size);
    // Each table opens with its own format word, always little-endian; that word sets the byte
    // order of the fields after it.
    const uint32_t mFormat = m.u32le();
    const bool mMsb = (mFormat & kPcfByteMsb) != 0;
    std::vector<Metric> metric;
    if (mFormat & kPcfCompressedMetrics) {
        const uint32_t n = m.u16(mMsb);
        metric.resize(n);
        for (uint32_t i = 0; i < n && m.ok(); ++i) {
            // Compressed metrics are single bytes biased by 0x80: 0x88 means 8 and 0x7F means -1.
            metric[i].lsb = static_cast<int>(m.u8()) - 0x80;
            metric[i].rsb = static_cast<int>(m.u8()) - 0x80;
            (void)m.u8();  // width
            metric[i].ascent = static_cast<int>(m.u8()) - 0x80;
            metric[i].descent = static_cast<int>(m.u8()) - 0x80;
        }
    } else {
        const uint32_t n = m.u32(mMsb);
        // The count comes from the file, so it is capped before it sizes an allocation.
        if (n > 1'000'000) return false;
        metric.resize(n);
        for (uint32_t i = 0; i < n && m.ok(); ++i) {
            // The cast restores the sign: 0xFFFF becomes -1.
            metric[i].lsb = static_cast<int16_t>(m.u16(mMsb));
            metric[i].rsb = static_cast<int16_t>(m.u16(mMsb));
            (void)m.u16(mMsb);
            metric[i].ascent = static_cast<int16_t>(m.u16(mMsb));
            metric[i].descent = static_cast<int16_t>(m.u16(mMsb));
            (void)m.u16(mMsb);
        }
    }
    if (!m.ok()) return false;

    // The font's ascent puts every glyph on one baseline inside its cell.
    int fontAscent = 0;
    if (accel.found) {
        PcfReader a(pcf, accel.offset, accel.size);
        const uint32_t aFormat = a.u32le();
        // The ascent follows the format word and eight one-byte fields.
        a.seek(4 + 8);
        fontAscent = static_cast<int32_t>(a.u32((aFormat & kPcfByteMsb) != 0));
        if (!a.ok()) fontAscent = 0;
    }
    if (fontAscent <= 0 || fontAscent > kGlyphHeight)
        for (const Metric& mt : metric) fontAscent = std::max(fontAscent, std::min(mt.ascent, kGlyphHeight));

    // Bitmaps.
    PcfReader b(pcf, bitmaps.offset, bitmaps.size);
    const uint32_t bFormat = b.u32le();
    const bool bMsb = (bFormat & kPcfByteMsb) != 0;
    const bool bitMsb = (bFormat & kPcfBitMsb) != 0;
    // Glyph rows are padded to 1, 2, 4 or 8 bytes, chosen by the low two bits of the format.
    const uint32_t pad = 1u << (bFormat & 3);
    const uint32_t glyphCount = b.u32(bMsb);
    if (!b.ok() || glyphCount > 1'000'000) return false;
    std::vector<uint32_t> offsets(glyphCount);
    for (uint32_t i = 0; i < glyphCount; ++i) offsets[i] = b.u32(bMsb);
    // The table gives the data size for each of the four paddings; only the one for this file's
    // own padding applies.
    uint32_t sizes[4];
    for (uint32_t& s : sizes) s = b.u32(bMsb);
    if (!b.ok()) return false;
    // Glyph offsets count from here, just after the sizes.
    const size_t dataStart = b.tell();
    const uint32_t dataSize = sizes[bFormat & 3];

    // Encodings: code -> glyph.
    PcfReader e(pcf, encodings.offset, encodings.size);
    const uint32_t eFormat = e.u32le();
    const bool eMsb = (eFormat & kPcfByteMsb) != 0;
    const int min2 = static_cast<int>(e.u16(eMsb)), max2 = static_cast<int>(e.u16(eMsb));
    const int min1 = static_cast<int>(e.u16(eMsb)), max1 = static_cast<int>(e.u16(eMsb));
    (void)e.u16(eMsb);  // default char
    if (!e.ok() || max2 < min2 || max1 < min1 || max2 > 255 || max1 > 255) return false;
    for (int b1 = min1; b1 <= max1; ++b1) {
        for (int b2 = min2; b2 <= max2; ++b2) {
            // There is one entry per code, with the first byte as the outer index. It must be read
            // even for codes that are then skipped, or all later codes would shift.
            const uint32_t glyph = e.u16(eMsb);
            if (!e.ok()) return false;
            const int slot = slotOf(b1, b2);
            if (glyph == 0xFFFF || slot < 0 || slot >= slots || glyph >= glyphCount || glyph >= metric.size()) continue;
            const Metric& mt = metric[glyph];
            const int w = mt.rsb - mt.lsb, h = mt.ascent + mt.descent;
            // The 64-pixel limit also keeps stride * h small, at most 8 * 64 = 512 bytes.
            if (w <= 0 || h <= 0 || w > 64 || h > 64) continue;
            const uint32_t rowBytes = (static_cast<uint32_t>(w) + 7) / 8;
            // Rounds up to the padding: a width of 10 needs 2 bytes, and with a padding of 4 the
            // stride is 4.
            const uint32_t stride = (rowBytes + pad - 1) / pad * pad;
            if (offsets[glyph] > dataSize || stride * static_cast<uint32_t>(h) > dataSize - offsets[glyph]) continue;
            std::span<const uint8_t> bits = b.span(dataStart + offsets[glyph], stride * static_cast<uint32_t>(h));
            if (bits.empty()) continue;
            Glyph& g = out[static_cast<size_t>(slot)];
            g.present = true;
            // With a font ascent of 14, a glyph of ascent 12 starts at row 2. Rows and columns
            // that fall outside the cell are cut off below.
            const int top = fontAscent - mt.ascent;
            for (int y = 0; y < h; ++y) {
                const int cy = top + y;
                if (cy < 0 || cy >= kGlyphHeight) continue;
                for (int x = 0; x < w; ++x) {
                    const int cx = mt.lsb + x;
                    if (cx < 0 || cx >= cellWidth) continue;
                    const uint8_t byte = bits[static_cast<size_t>(y) * stride + static_cast<size_t>(x / 8)];
                    const int bit = bitMsb ? 7 - (x % 8) : x % 8;
                    // Bit 15 is the leftmost column, so column 1 sets 0x4000.
                    if ((byte >> bit) & 1) g.rows[static_cast<size_t>(cy)] |= static_cast<uint16_t>(0x8000u >> cx);
                }
            }
        }
    }
    return true;
}

WrdFont::WrdFont(const std::string& singleBytePcf, const std::string& doubleBytePcf) {
    const std::vector<uint8_t> s = ReadGzip(singleBytePcf);
    singleLoaded_ = ReadPcf(s, 8, single_, 256, SingleSlot);
    const std::vector<uint8_t> d = ReadGzip(doubleBytePcf);
    doubleLoaded_ = ReadPcf(d, 16, double_, 94 * 94, DoubleSlot);
    // A load that failed partway may have filled some cells; they are blanked again, and the
    // tables keep the sizes that the lookups index.
    if (!singleLoaded_) single_.assign(256, Glyph{});
    if (!doubleLoaded_) {
        double_.assign(94 * 94, Glyph{});
        for (Glyph& g : double_) g.width = 16;
    }
}

Glyph WrdFont::single(uint8_t byte) const {
    Glyph g = single_[byte];
    g.width = 8;
    return g;
}

Glyph WrdFont::pair(uint8_t lead, uint8_t trail) const {
    int row = 0, cell = 0;
    // A pair with no place in the 94 x 94 table gives a blank cell that still has the double
    // width.
    if (!SjisToJis(lead, trail, row, cell)) {
        Glyph g;
        g.width = 16;
        return g;
    }
    Glyph g = double_[static_cast<size_t>((row - 1) * 94 + (cell - 1))];
    g.width = 16;
    return g;
}

// Each lead byte covers two rows: trail bytes below 0x9F belong to the odd row, the others to the
// even one. For 0x88 0x9F the row is 7 * 2 + 1 + 1 = 16 and the cell is 1. 0x7F is not a trail
// byte, so cells after it move down by one: 0x7E is cell 63 and 0x80 is cell 64. Leads from 0xF0
// up give rows above 94 and are refused.
bool SjisToJis(uint8_t lead, uint8_t trail, int& row, int& cell) {
    if (!IsSjisLeadByte(lead) || trail < 0x40 || trail == 0x7F || trail > 0xFC) return false;
    int l = lead >= 0xE0 ? lead - 0x40 : lead;  // 0xE0.. continues after 0x9F
    row = (l - 0x81) * 2 + 1;
    if (trail >= 0x9F) {
        row += 1;
        cell = trail - 0x9F + 1;
    } else {
        cell = trail - 0x40 + 1 - (trail > 0x7F ? 1 : 0);
    }
    return row >= 1 && row <= 94 && cell >= 1 && cell <= 94;
}

const WrdFont& TheWrdFont(const WrdLog& log) {
    static std::unique_ptr<WrdFont> font;
    static std::once_flag once;
    // The font folder is looked up only in this first call, so a later change of the environment
    // variable has no effect.
    std::call_once(once, [] {
        const std::string dir = FontDir();
        font = std::make_unique<WrdFont>(dir + "/shnm8x16r.pcf.gz", dir + "/shnmk16.pcf.gz");
    });
    static bool told = false;
    // The message counts as told only when there is a log to take it, so a first call without one
    // does not use it up.
    if (!font->loaded() && !told && log) {
        told = true;
        log("the Shinonome 16-dot fonts (xfonts-shinonome) are missing: WRD text is not drawn");
    }
    return *font;
}

}  // namespace velmora::wrd
