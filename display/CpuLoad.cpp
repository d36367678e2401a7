#include "display/CpuLoad.h"

#include <array>
#include <charconv>
#include <fstream>

namespace velmora {

std::optional<CpuTimes> ParseProcStat(std::string_view text) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    constexpr std::string_view kHead = "cpu ";
    if (line.substr(0, kHead.size()) != kHead) return std::nullopt;
    line.remove_prefix(kHead.size());

    // user nice system idle iowait irq softirq steal; older kernels stop after
    // idle or iowait, so four fields are enough.
    std::array<uint64_t, 8> v{};
    size_t count = 0;
    while (count < v.size()) {
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        if (line.empty()) break;
        const char* first = line.data();
        const char* last = line.data() + line.size();
        auto [ptr, ec] = std::from_chars(first, last, v[count]);
        if (ec != std::errc() || (ptr != last && *ptr != ' ')) return std::nullopt;
        line.remove_prefix(static_cast<size_t>(ptr - first));
        ++count;
    }
    if (count < 4) return std::nullopt;
    // The sums cannot overflow in practice, but the bytes are outside input:
    // a sum that wraps is treated as an unreadable line.
    CpuTimes t;
    for (size_t i : {0u, 1u, 2u, 5u, 6u, 7u}) {
        if (t.busy + v[i] < t.busy) return std::nullopt;
        t.busy += v[i];
    }
    t.total = t.busy;
    for (size_t i : {3u, 4u}) {
        if (t.total + v[i] < t.total) return std::nullopt;
        t.total += v[i];
    }
    return t;
}

int CpuUsagePercent(const CpuTimes& before, const CpuTimes& after) {
    if (after.total <= before.total || after.busy < before.busy) return 0;
    const uint64_t total = after.total - before.total;
    const uint64_t busy = after.busy - before.busy;
    if (busy >= total) return 100;
    // In floating point: the counters are outside input and busy * 100 could wrap.
    return static_cast<int>(static_cast<double>(busy) * 100.0 / static_cast<double>(total));
}

CpuUsageReader::CpuUsageReader(std::string path) : path_(std::move(path)) {}

std::optional<CpuTimes> CpuUsageReader::sample() const {
    std::ifstream in(path_);
    if (!in) return std::nullopt;
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    return ParseProcStat(line);
}

void CpuUsageReader::Start() { last_ = sample(); }

int CpuUsageReader::ReadCpuUsage() {
    const std::optional<CpuTimes> now = sample();
    if (!now) return 0;
    const int usage = last_ ? CpuUsagePercent(*last_, *now) : 0;
    last_ = now;
    return usage;
}

}  // namespace velmora
