// Any bytes as an arrangement file: the reader returns an arrangement or
// nothing, every program maps into 1..128, the switches are flags, and the
// numbers of a file read alike however often they are read.

#include "control/ArrangementFile.h"
#include "control/LeadingNumber.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const auto set = velmora::ReadArrangement(bytes);
    if (set) {
        for (int p = 1; p <= 128; ++p) {
            const int to = set->programMap[static_cast<size_t>(p)];
            if (to < 1 || to > 128) std::abort();
        }
        for (int16_t s : {set->expSwitch, set->pitSwitch, set->modSwitch, set->bsSwitch})
            if (s != 0 && s != -1) std::abort();
        const auto again = velmora::ReadArrangement(bytes);
        if (!again || again->programMap != set->programMap || again->name != set->name) std::abort();
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)velmora::LeadingNumber(text);
    if (velmora::SplitArrangeItems(text, 50).size() > 50) std::abort();
    return 0;
}
