/*
 * Decodes a PNG held in memory into one byte per pixel plus a colour table, using libpng.
 * DecodePng checks the signature, sets up libpng and the buffers, and calls Decode, which reads
 * the header, picks the transformations and fills the rows. Libpng pulls its input through
 * ReadBytes and reports failures through OnError, both working on one ReadState. Palette files
 * keep their indices; others arrive as RGBA and are reduced to cube indices after the read has
 * finished.
 */
#include "plugins/dswrd/PngImage.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace velmora::wrd {

namespace {

// Shared by the read and the error callback: libpng gets its address both as the I/O pointer and
// as the error pointer.
struct ReadState {
    std::span<const uint8_t> bytes;
    size_t pos = 0;
    char message[160] = {};
};

void ReadBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* s = static_cast<ReadState*>(png_get_io_ptr(png));
    // `pos` never passes the end, so the subtraction cannot wrap, whereas `pos + length` could.
    // png_error does not return, so the copy below runs only when enough bytes remain.
    if (length > s->bytes.size() - s->pos) png_error(png, "the file ends inside the picture");
    std::memcpy(data, s->bytes.data() + s->pos, length);
    s->pos += length;
}

void OnError(png_structp png, png_const_charp message) {
    auto* s = static_cast<ReadState*>(png_get_error_ptr(png));
    // The text is copied because DecodePng reads it after the jump; longer messages are cut to the
    // buffer.
    std::snprintf(s->message, sizeof s->message, "%s", message ? message : "bad PNG");
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which prints to stderr.
void OnWarning(png_structp, png_const_charp) {}

// Rounds each channel to one of six levels, 0 to 5, and packs them in base 6. For (255, 128, 0)
// the levels are 5, 3 and 0, giving 5 * 36 + 3 * 6 + 0 = 198.
uint8_t CubeIndex(uint8_t r, uint8_t g, uint8_t b) {
    const auto level = [](uint8_t v) { return static_cast<uint8_t>((v * 5 + 127) / 255); };
    return static_cast<uint8_t>(level(r) * 36 + level(g) * 6 + level(b));
}

// The decoding proper. Everything that must survive an error lives in the
// caller's frame: libpng leaves through longjmp, which skips no destructor
// here because this frame holds only plain values.
bool Decode(png_structp png, png_infop info, ReadState& state, IndexedPicture& out, std::vector<uint8_t>& rowBuffer,
            std::vector<png_bytep>& rows) {
    // Must come before the first libpng call that can fail, since OnError jumps back to this
    // point.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &state, ReadBytes);
    // The limits have to be set before png_read_info, which applies them while it parses the
    // header.
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    png_set_chunk_malloc_max(png, 8u << 20);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    // The side limit alone would let 8192 x 8192 through, which is 64 Mi pixels; the product,
    // taken in 64 bits, is held to 16 Mi.
    if (w == 0 || h == 0 || static_cast<uint64_t>(w) * h > kMaxPicturePixels) {
        std::snprintf(state.message, sizeof state.message, "the picture is too large (%u x %u)", w, h);
        return false;
    }
    const bool palette = type == PNG_COLOR_TYPE_PALETTE;
    if (palette) {
        png_colorp plte = nullptr;
        int n = 0;
        if (png_get_PLTE(png, info, &plte, &n) && plte) {
            out.colourCount = n > 256 ? 256 : n;
            for (int i = 0; i < out.colourCount; ++i)
                out.colours[static_cast<size_t>(i)] =
                    (uint32_t{plte[i].red} << 16) | (uint32_t{plte[i].green} << 8) | plte[i].blue;
        }
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) && alpha) {
            // Only alpha 0 counts as transparent. Entries that are partly transparent are treated
            // as solid colours.
            for (int i = 0; i < alphaCount && i < 256; ++i)
                if (alpha[i] == 0) {
                    out.transparent = static_cast<uint8_t>(i);
                    break;
                }
        }
        // Spreads 1, 2 or 4 bit pixels to one byte each without scaling, so the values stay
        // palette indices.
        if (depth < 8) png_set_packing(png);
    } else {
        out.quantised = true;
        if (depth == 16) png_set_strip_16(png);
        if (depth < 8 && type == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
        // Pictures that have alpha by now keep it and the others get an opaque 0xFF, so both come
        // out with four bytes per pixel.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // RGBA from here on
        // The reverse of CubeIndex: entry 198 splits into levels 5, 3 and 0 and becomes (255, 153,
        // 0).
        for (int i = 0; i < 216; ++i) {
            const uint32_t r = static_cast<uint32_t>(i / 36) * 51, g = static_cast<uint32_t>((i / 6) % 6) * 51,
                           b = static_cast<uint32_t>(i % 6) * 51;
            out.colours[static_cast<size_t>(i)] = (r << 16) | (g << 8) | b;
        }
        out.colourCount = 216;
        out.transparent = 216;  // an index no cube colour uses
    }
    // Lets png_read_image run all passes of an interlaced file; it must be set before the row
    // layout is fixed by png_read_update_info.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const size_t channels = palette ? 1 : 4;
    // The row pointers and the conversion in DecodePng count on exactly one or four bytes per
    // pixel, without padding.
    if (rowBytes != static_cast<size_t>(w) * channels) {
        std::snprintf(state.message, sizeof state.message, "unexpected row layout");
        return false;
    }
    rowBuffer.resize(rowBytes * h);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = rowBuffer.data() + rowBytes * y;
    png_read_image(png, rows.data());
    out.width = w;
    out.height = h;
    return true;
}

}  // namespace

bool DecodePng(std::span<const uint8_t> bytes, IndexedPicture& out, std::string& error) {
    out = IndexedPicture{};
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    ReadState state;
    state.bytes = bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (!png) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    std::vector<uint8_t> rowBuffer;
    std::vector<png_bytep> rows;
    const bool ok = Decode(png, info, state, out, rowBuffer, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        error = state.message[0] ? state.message : "bad PNG";
        out = IndexedPicture{};
        return false;
    }
    // Palette rows are already tightly packed indices, so the buffer is taken over instead of
    // copied.
    if (!out.quantised) {
        out.pixels = std::move(rowBuffer);
    } else {
        bool anyTransparent = false;
        out.pixels.resize(static_cast<size_t>(out.width) * out.height);
        for (size_t i = 0; i < out.pixels.size(); ++i) {
            const uint8_t* p = &rowBuffer[i * 4];
            if (p[3] == 0) {
                out.pixels[i] = out.transparent;
                anyTransparent = true;
            } else {
                out.pixels[i] = CubeIndex(p[0], p[1], p[2]);
            }
        }
        // Index 216 is kept only if some pixel uses it; otherwise the field goes back to 0, its
        // value for pictures without transparency.
        if (!anyTransparent) out.transparent = 0;
    }
    return true;
}

}  // namespace velmora::wrd
