#pragma once
// Small SherryWRD scripts and palette PNG files made by the tests and the
// benchmarks: a script is its header settings plus packets with deltas.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace velmora::wrd::fixtures {

inline void PutVlq(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1) out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

class SryBuilder {
public:
    // `timebase` 0 leaves the header without one.
    explicit SryBuilder(uint16_t timebase = 48) {
        const char magic[12] = {'S', 'h', 'e', 'r', 'r', 'y', ' ', 'W', 'R', 'D', 0, 0};
        bytes_.assign(magic, magic + 12);
        bytes_.insert(bytes_.end(), {0, 0, 0, 0});
        if (timebase != 0) header({0x21, static_cast<uint8_t>(timebase & 0xFF), static_cast<uint8_t>(timebase >> 8)});
    }
    SryBuilder& header(std::vector<uint8_t> packet) {
        PutVlq(bytes_, static_cast<uint32_t>(packet.size()));
        bytes_.insert(bytes_.end(), packet.begin(), packet.end());
        return *this;
    }
    // One data packet `delta` script ticks after the previous one.
    SryBuilder& at(uint32_t delta, std::vector<uint8_t> packet) {
        endHeader();
        PutVlq(bytes_, delta);
        PutVlq(bytes_, static_cast<uint32_t>(packet.size()));
        bytes_.insert(bytes_.end(), packet.begin(), packet.end());
        return *this;
    }
    SryBuilder& cmd(std::vector<uint8_t> packet) { return at(0, std::move(packet)); }
    std::vector<uint8_t> bytes(bool withEnd = true) {
        endHeader();
        std::vector<uint8_t> out = bytes_;
        if (withEnd) out.insert(out.end(), {0, 1, 0});
        return out;
    }

    // Packet helpers (u16 little-endian operands).
    static void U16(std::vector<uint8_t>& p, uint32_t v) {
        p.push_back(static_cast<uint8_t>(v & 0xFF));
        p.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    static std::vector<uint8_t> Op(uint8_t op, std::initializer_list<uint32_t> u16s) {
        std::vector<uint8_t> p{op};
        for (uint32_t v : u16s) U16(p, v);
        return p;
    }
    static std::vector<uint8_t> Start() { return {0x01}; }
    static std::vector<uint8_t> PalNew(uint16_t id) { return Op(0x21, {id}); }
    static std::vector<uint8_t> ScrNew(uint16_t id, uint16_t w, uint16_t h, uint8_t transparent) {
        std::vector<uint8_t> p = Op(0x25, {id, w, h});
        p.push_back(transparent);
        return p;
    }
    static std::vector<uint8_t> PalSet(uint16_t id, std::initializer_list<uint32_t> indexRgb) {
        std::vector<uint8_t> p = Op(0x41, {id});
        for (uint32_t v : indexRgb) {
            p.push_back(static_cast<uint8_t>(v >> 24));
            p.push_back(static_cast<uint8_t>(v >> 16));
            p.push_back(static_cast<uint8_t>(v >> 8));
            p.push_back(static_cast<uint8_t>(v));
        }
        return p;
    }
    static std::vector<uint8_t> PalShow(uint16_t id) { return Op(0x31, {id}); }
    static std::vector<uint8_t> ShowAll(uint16_t id, uint16_t sx = 0, uint16_t sy = 0) { return Op(0x35, {id, sx, sy}); }
    static std::vector<uint8_t> Box(uint16_t id, uint8_t mask, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2,
                                    uint8_t colour) {
        std::vector<uint8_t> p = Op(0x52, {id});
        p.push_back(mask);
        for (uint32_t v : {x1, y1, x2, y2}) U16(p, v);
        p.push_back(colour);
        return p;
    }
    static std::vector<uint8_t> PngLoad(uint16_t screen, uint16_t palette, const std::string& name) {
        std::vector<uint8_t> p = Op(0x27, {screen, palette});
        p.insert(p.end(), name.begin(), name.end());
        p.push_back(0);
        return p;
    }
    // A 640 x 480 screen 0 and palette 0 shown, the usual opening.
    SryBuilder& opening() {
        cmd(Start());
        cmd(PalNew(0));
        cmd(ScrNew(0, 640, 480, 0));
        return *this;
    }

private:
    void endHeader() {
        if (headerEnded_) return;
        headerEnded_ = true;
        bytes_.insert(bytes_.end(), {1, 0});
    }
    std::vector<uint8_t> bytes_;
    bool headerEnded_ = false;
};

// Writes an 8-bit palette PNG; entries of `alpha` give its tRNS chunk.
inline bool WritePalettePng(const std::string& path, uint32_t w, uint32_t h, const std::vector<uint8_t>& pixels,
                            const std::vector<uint32_t>& colours, const std::vector<uint8_t>& alpha = {}) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = w;
    img.height = h;
    img.format = PNG_FORMAT_RGBA_COLORMAP;
    img.colormap_entries = static_cast<png_uint_32>(colours.size());
    std::vector<uint8_t> map;
    for (size_t i = 0; i < colours.size(); ++i) {
        map.push_back(static_cast<uint8_t>(colours[i] >> 16));
        map.push_back(static_cast<uint8_t>(colours[i] >> 8));
        map.push_back(static_cast<uint8_t>(colours[i]));
        map.push_back(i < alpha.size() ? alpha[i] : 0xFF);
    }
    return png_image_write_to_file(&img, path.c_str(), 0, pixels.data(), 0, map.data()) != 0;
}

}  // namespace velmora::wrd::fixtures
