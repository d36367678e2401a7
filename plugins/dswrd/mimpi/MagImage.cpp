/*
 * Turns the bytes of a MAG or PHO file into palette indices, or into an error text when the file
 * cannot be used. A MAG picture is unpacked from three streams that advance together: a bit stream
 * says which flag bytes change on a line, a second stream gives the changes, and a third gives
 * literal pixels. The flags then choose, for each 4 pixels, between literal bytes and a copy of
 * pixels decoded earlier. A PHO picture is four bit planes merged into one index per pixel.
 */
#include "plugins/dswrd/mimpi/MagImage.h"

#include <algorithm>

namespace velmora::wrd {

namespace {

uint16_t U16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t U32(std::span<const uint8_t> b, size_t at) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would
    // reach the sign bit.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Reads bytes from one of the three streams of a MAG file; past its end it
// gives zeros, so a truncated file decodes to a picture that ends in black.
class ByteStream {
public:
    ByteStream(std::span<const uint8_t> file, uint64_t offset, uint64_t size) {
        // The start is tested first so that the subtraction cannot wrap; an offset at or past the
        // end leaves the stream empty.
        if (offset < file.size()) data_ = file.subspan(offset, std::min<uint64_t>(size, file.size() - offset));
    }
    uint8_t Next() { return pos_ < data_.size() ? data_[pos_++] : 0; }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

class BitStream {
public:
    explicit BitStream(ByteStream bytes) : bytes_(bytes) {}
    bool Next() {
        if (bit_ == 0) { current_ = bytes_.Next(); bit_ = 8; }
        --bit_;
        return (current_ >> bit_) & 1;
    }

private:
    ByteStream bytes_;
    uint8_t current_ = 0;
    int bit_ = 0;
};

// Where flag f copies its 4 pixels from: units (of 4 pixels) to the left, lines up.
struct CopyFrom { int units, lines; };
// Every entry but the first points left on the same line or to an earlier line, so a copy takes
// pixels that are already final. Flag 7, {1, 2}, means 4 pixels left and 2 lines up.
constexpr CopyFrom kCopyFrom[16] = {{0, 0}, {1, 0}, {2, 0}, {4, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2},
                                    {2, 2}, {0, 4}, {1, 4}, {2, 4}, {0, 8}, {1, 8}, {2, 8}, {0, 16}};

constexpr size_t kHeaderSize = 32;

}  // namespace

PictureResult DecodeMag(std::span<const uint8_t> bytes) {
    static constexpr uint8_t kSignature[] = {'M', 'A', 'K', 'I', '0', '2'};
    if (bytes.size() < sizeof kSignature || !std::equal(kSignature, kSignature + 6, bytes.begin()))
        return {std::nullopt, "not a MAG picture"};
    // Machine code and user name, then a comment ended by 0x1A; the header
    // starts at the first 0x00 byte after it.
    if (bytes.size() < 8) return {std::nullopt, "MAG header is cut short"};
    auto eof = std::find(bytes.begin() + 8, bytes.end(), uint8_t{0x1A});
    auto zero = std::find(eof, bytes.end(), uint8_t{0x00});
    size_t header = size_t(zero - bytes.begin());
    // The 48 bytes are 16 palette entries of 3 bytes. Once this test has passed, the fixed reads
    // from `h` below stay in range.
    if (eof == bytes.end() || bytes.size() - header < kHeaderSize + 48) return {std::nullopt, "MAG header is cut short"};

    std::span<const uint8_t> h = bytes.subspan(header);
    if (h[3] & 0x80) return {std::nullopt, "256-colour MAG pictures are not supported"};
    int x0 = U16(h, 4), y0 = U16(h, 6), x1 = U16(h, 8), y1 = U16(h, 10);
    if (x1 < x0 || y1 < y0) return {std::nullopt, "MAG picture has no area"};
    // Both edges are widened to whole groups of 8 pixels, because one flag byte covers 8: x0 = 5
    // and x1 = 20 give left 0, right 23 and width 24, so 3 flag bytes a line.
    int left = x0 & ~7, right = x1 | 7;
    int width = right - left + 1, height = y1 - y0 + 1;
    if (width > kMaxMagSide || height > kMaxMagSide) return {std::nullopt, "MAG picture is too large"};

    MagPicture picture;
    picture.x0 = left;
    picture.y0 = y0;
    picture.width = width;
    picture.height = height;
    Palette16 palette;
    for (int i = 0; i < 16; ++i) {  // stored G, R, B; the top 4 bits count
        const uint8_t* c = &h[kHeaderSize + 3 * size_t(i)];
        palette[size_t(i)] = {uint8_t(c[1] >> 4), uint8_t(c[0] >> 4), uint8_t(c[2] >> 4)};
    }
    picture.palette = palette;

    // Stored offsets count from the header and are added in 64 bits, so a huge one cannot wrap
    // back into the file.
    BitStream flagA(ByteStream(bytes, header + uint64_t(U32(h, 12)), UINT64_MAX));
    ByteStream flagB(bytes, header + uint64_t(U32(h, 16)), U32(h, 20));
    ByteStream pixelBytes(bytes, header + uint64_t(U32(h, 24)), U32(h, 28));

    const int flagsPerLine = width / 8;  // one flag byte holds two units of 4 pixels
    const int unitsPerLine = width / 4;
    // Lives across lines: a clear bit in the first stream repeats the flag byte of the line above,
    // a set bit XORs it with the next byte of the second.
    std::vector<uint8_t> flags(size_t(flagsPerLine), 0);
    picture.pixels.assign(size_t(width) * size_t(height), 0);
    uint8_t* out = picture.pixels.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < flagsPerLine; ++x)
            if (flagA.Next()) flags[size_t(x)] ^= flagB.Next();
        for (int unit = 0; unit < unitsPerLine; ++unit) {
            uint8_t flagByte = flags[size_t(unit / 2)];
            int f = (unit % 2 == 0) ? flagByte >> 4 : flagByte & 0x0F;
            uint8_t* dst = out + size_t(y) * size_t(width) + size_t(unit) * 4;
            if (f == 0) {
                for (int k = 0; k < 2; ++k) {
                    uint8_t two = pixelBytes.Next();
                    dst[2 * k] = two >> 4;
                    dst[2 * k + 1] = two & 0x0F;
                }
                continue;
            }
            int su = unit - kCopyFrom[f].units, sy = y - kCopyFrom[f].lines;
            if (su < 0 || sy < 0) continue;  // a copy from outside the picture gives black
            const uint8_t* src = out + size_t(sy) * size_t(width) + size_t(su) * 4;
            std::copy(src, src + 4, dst);
        }
    }
    return {std::move(picture), {}};
}

PictureResult DecodePho(std::span<const uint8_t> bytes) {
    if (bytes.size() < kPhoSize) return {std::nullopt, "PHO picture is cut short"};
    MagPicture picture;
    picture.width = 640;
    picture.height = 400;
    picture.pixels.assign(640 * 400, 0);
    constexpr size_t kPlane = 400 * 80;
    for (size_t plane = 0; plane < 4; ++plane) {  // B = 1, R = 2, G = 4, E = 8
        const uint8_t* p = bytes.data() + plane * kPlane;
        // 80 bytes of 8 pixels fill a 640-pixel line exactly, so byte i starts at pixel i * 8 with
        // no row arithmetic: byte 81 starts at pixel 648, row 1, column 8.
        for (size_t i = 0; i < kPlane; ++i)
            for (int bit = 0; bit < 8; ++bit)
                if (p[i] & (0x80 >> bit)) picture.pixels[i * 8 + size_t(bit)] |= uint8_t(1u << plane);
    }
    return {std::move(picture), {}};
}

}  // namespace velmora::wrd
