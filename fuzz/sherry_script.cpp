// SherryWRD scripts: any bytes are read as a .sry, played forward and rewound,
// and painted, without a crash, a hang or a read out of bounds. Every
// picture a script names is one small palette PNG; the screen memory is kept
// small so that huge screens cost no time.
#include "plugins/dswrd/SherryScript.h"

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace velmora::wrd;

std::vector<uint8_t> SmallPng() {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = 5;
    img.height = 3;
    img.format = PNG_FORMAT_RGBA_COLORMAP;
    img.colormap_entries = 3;
    const uint8_t map[] = {0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 255};
    const uint8_t pixels[15] = {0, 1, 2, 1, 0, 2, 2, 1, 0, 0, 1, 1, 2, 2, 0};
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&img, nullptr, &size, 0, pixels, 0, map);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&img, out.data(), &size, 0, pixels, 0, map);
    out.resize(size);
    return out;
}

class OnePicture final : public WrdFiles {
public:
    std::optional<std::vector<uint8_t>> read(std::string_view name) override {
        static const std::vector<uint8_t> png = SmallPng();
        if (name.empty() || name[0] == '!') return std::nullopt;  // some names are missing
        return png;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SherryScript script(std::vector<uint8_t>(data, data + size), std::make_unique<OnePicture>(), {}, 4u << 20);
    if (!script.ok()) return 0;
    // Forward in steps, far forward (over as many updates as its work
    // takes, up to a few), then back before the last command run (a rewind)
    // at another division.
    volatile uint32_t sink = 0;
    for (uint32_t tick : {480u, 1u << 30, 1u << 30, 1u << 30, 1u << 30, 7u}) {
        script.processTo(tick, tick == 7u ? 1u : 480u);
        if (script.takeChanged()) sink = sink + script.picture()[kPicturePixels / 2];
    }
    return 0;
}
