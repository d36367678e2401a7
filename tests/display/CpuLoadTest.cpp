/*
 * Checks how CPU load is worked out from the text of Linux's /proc/stat: parsing the summary line
 * into busy and total time, turning two samples into a percentage, and reading those samples from
 * a file.
 */
#include "display/CpuLoad.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

TEST(ParseProcStat, ReadsTheCpuLine) {
    const auto t = ParseProcStat("cpu  10 2 3 100 5 1 1 0 0 0\ncpu0 1 1 1 1\n");
    ASSERT_TRUE(t);
    // Busy time is 10 + 2 + 3 + 1 + 1 + 0 = 17. The idle 100 and the I/O wait 5 count only towards
    // the total of 122.
    EXPECT_EQ(t->busy, 10u + 2 + 3 + 1 + 1 + 0);
    EXPECT_EQ(t->total, t->busy + 100 + 5);
    const auto old = ParseProcStat("cpu 1 2 3 4");  // old kernels: four fields
    ASSERT_TRUE(old);
    EXPECT_EQ(old->total, 10u);
}

TEST(ParseProcStat, RejectsAnythingElse) {
    // The rejected texts include a single core's line, too few fields, a sign, a number beyond 64
    // bits, and fields that fit singly but overflow when added up.
    const char* bad[] = {"", "cpu", "cpu ", "cpu0 1 2 3 4", "intr 1 2 3 4", "cpu 1 2 3", "cpu 1 x 3 4",
                         "cpu -1 2 3 4", "cpu 1 2 3 99999999999999999999999", "cpu 18446744073709551615 1 0 0"};
    for (const char* text : bad) EXPECT_FALSE(ParseProcStat(text)) << '"' << text << '"';
}

TEST(CpuUsagePercent, BusyShareOfTheInterval) {
    EXPECT_EQ(CpuUsagePercent({100, 1000}, {137, 1100}), 37);
    EXPECT_EQ(CpuUsagePercent({100, 1000}, {100, 1000}), 0) << "no time passed";
    EXPECT_EQ(CpuUsagePercent({100, 1000}, {50, 900}), 0) << "counters went back";
    EXPECT_EQ(CpuUsagePercent({0, 0}, {10, 10}), 100);
}

TEST(CpuUsageReader, ReadsTheIntervalBetweenTwoSamples) {
    const auto path = std::filesystem::temp_directory_path() / ("velmora-stat-" + std::to_string(getpid()));
    // The temporary stream closes at the end of the statement, so the reader finds the complete
    // text.
    auto write = [&](const char* text) { std::ofstream(path) << text; };
    write("cpu  100 0 0 900 0 0 0 0\n");
    CpuUsageReader reader(path.string());
    // Start takes the first sample, 100 busy of 1000. The later one is 150 of 1100, so 50 of 100
    // units were busy.
    reader.Start();
    write("cpu  150 0 0 950 0 0 0 0\n");
    EXPECT_EQ(reader.ReadCpuUsage(), 50);
    std::filesystem::remove(path);
    EXPECT_EQ(reader.ReadCpuUsage(), 0) << "an unreadable statistic reads as 0";
    CpuUsageReader missing("/nonexistent/velmora/stat");
    missing.Start();
    EXPECT_EQ(missing.ReadCpuUsage(), 0);
}

}  // namespace
}  // namespace velmora
