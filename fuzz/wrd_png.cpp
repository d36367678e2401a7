// PNG pictures of WRD scripts: any bytes decode to palette indices or give
// a message, without a crash, a hang or a read out of bounds.
#include "plugins/dswrd/PngImage.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::wrd::IndexedPicture picture;
    std::string error;
    if (velmora::wrd::DecodePng({data, size}, picture, error)) {
        volatile uint32_t sink = 0;
        for (uint8_t v : picture.pixels) sink = sink + v;
        if (picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height) __builtin_trap();
    }
    return 0;
}
