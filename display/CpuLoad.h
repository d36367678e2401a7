#pragma once
// The processor usage of the machine over the last interval, from the
// "cpu" line of /proc/stat: the busy share of the jiffies that passed between
// two reads. A missing or unreadable file reads as 0 %.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct CpuTimes {
    uint64_t busy = 0;   // user + nice + system + irq + softirq + steal
    uint64_t total = 0;  // busy + idle + iowait
    bool operator==(const CpuTimes&) const = default;
};

// Parses the first line of /proc/stat ("cpu  user nice system idle ...").
// Any other text, a short line or a number that does not fit gives nothing.
std::optional<CpuTimes> ParseProcStat(std::string_view text);

// Whole percent 0..100 between two samples; 0 when no time passed.
int CpuUsagePercent(const CpuTimes& before, const CpuTimes& after);

// Keeps the previous sample. UI thread only (the CTLSet3 timer).
class CpuUsageReader {
public:
    explicit CpuUsageReader(std::string path = "/proc/stat");
    // Takes the first sample, so the first reading covers one interval.
    void Start();
    int ReadCpuUsage();

private:
    std::optional<CpuTimes> sample() const;
    std::string path_;
    std::optional<CpuTimes> last_;
};

}  // namespace velmora
