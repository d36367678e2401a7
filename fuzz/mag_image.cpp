// MAG and PHO pictures: any bytes give a picture or a reason, never a read
// outside the file or a picture larger than the limit.
#include "plugins/dswrd/mimpi/MagImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora::wrd;
    std::span<const uint8_t> bytes(data, size);
    for (const PictureResult& r : {DecodeMag(bytes), DecodePho(bytes)}) {
        if (!r.picture) continue;
        const MagPicture& p = *r.picture;
        if (p.width > kMaxMagSide || p.height > kMaxMagSide ||
            p.pixels.size() != size_t(p.width) * size_t(p.height))
            std::abort();
        for (uint8_t px : p.pixels)
            if (px > 15) std::abort();
    }
    return 0;
}
