// Any bytes as the first line of /proc/stat: the reader returns a value or
// nothing, and two samples always give a percentage from 0 to 100.

#include "display/CpuLoad.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t half = size / 2;
    const auto a = velmora::ParseProcStat(text.substr(0, half));
    const auto b = velmora::ParseProcStat(text.substr(half));
    if (a && a->busy > a->total) std::abort();
    if (a && b) {
        const int p = velmora::CpuUsagePercent(*a, *b);
        if (p < 0 || p > 100) std::abort();
    }
    return 0;
}
