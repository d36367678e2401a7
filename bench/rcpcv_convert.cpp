// Recomposer conversion time: the two sample songs of the tests and a large generated
// song (18 tracks of notes, controllers, exclusives, loops and same-measure
// links, tens of thousands of events once played out), side by side with
// TiMidity++ converting the same files (timidity -Om) where it is installed.
//
//   bench_rcpcv_convert [SAMPLE_FOLDER]   (default: the samples of tests/support/RcpSamples.h,
//                                           written into a folder of its own)
//
// Columns: the converter core in the process (read bytes -> SMF bytes, the
// median of many runs), our command-line converter as a process
// (velmora-rcp2mid: start, load the plugin, read, convert, write), and
// timidity as a process (start, read, convert, write). Times in milliseconds.

#include "plugins/rcpcv/RcpConvert.h"
#include "tests/support/RcpBuilder.h"
#include "tests/support/RcpSamples.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using velmora::test::R;

Bytes ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// 18 tracks, each 64 measures of 16 sixteenth notes with controller and
// bend records, every fourth measure repeated by a same-measure link, the
// whole track in a loop of 2 passes; one exclusive per measure.
Bytes MakeLargeSong() {
    velmora::test::RcpBuilder b;
    b.timeBase = 96;
    b.title = "Bench song";
    b.userExclusive[0] = {0x41, 0x10, 0x42, 0x12, 0x83, 0x40, 0x80, 0x81, 0x00, 0x84, 0xF7};
    for (int t = 0; t < 18; ++t) {
        velmora::test::RcpTrackSpec track;
        track.channel = static_cast<uint8_t>(t % 16);
        track.keyShift = t == 9 ? 0x80 : 0;
        track.name = "Track " + std::to_string(t + 1);
        auto& r = track.records;
        r.push_back(R(0xE2, 0, static_cast<uint8_t>(t * 5), 0));
        r.push_back(R(0xF9, 1));
        std::vector<size_t> measureStarts;
        for (int m = 0; m < 64; ++m) {
            measureStarts.push_back(r.size());
            if (m % 4 == 3) {
                // The measure before, by link (offset of its first record from the track start).
                const size_t target = 0x2C + 4 * measureStarts[static_cast<size_t>(m - 1)];
                r.push_back(R(0xFC, static_cast<uint8_t>(m - 1), static_cast<uint8_t>(target & 0xFC),
                              static_cast<uint8_t>(target >> 8)));
                continue;
            }
            r.push_back(R(0x90, 0, static_cast<uint8_t>(m & 0x7F), 0x10));
            for (int n = 0; n < 16; ++n) {
                const uint8_t key = static_cast<uint8_t>(36 + (t * 7 + m * 3 + n * 5) % 48);
                r.push_back(R(key, 24, static_cast<uint8_t>(n % 3 == 0 ? 30 : 20), static_cast<uint8_t>(64 + n * 3)));
                if (n % 4 == 0) r.push_back(R(0xEB, 0, 11, static_cast<uint8_t>(80 + n)));
                if (n % 8 == 4) r.push_back(R(0xEE, 0, 0, static_cast<uint8_t>(0x40 + n)));
            }
            r.push_back(R(0xFD));
        }
        r.push_back(R(0xF8, 2));
        b.tracks.push_back(std::move(track));
    }
    return b.build();
}

double MsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs a command `runs` times; the median wall time, or a negative value
// when it fails.
double TimeCommand(const std::string& command, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) return -1;
        times.push_back(MsSince(t0));
    }
    return Median(times);
}

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (const fs::path p = fs::path(dir) / name; ::access(p.c_str(), X_OK) == 0) return p.string();
    return {};
}

std::string Quoted(const fs::path& p) {
    std::string s(1, '\'');
    s += p.string();
    s += '\'';
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path rcp2mid = self.parent_path().parent_path() / "tools" / "velmora-rcp2mid";
    const std::string timidity = FindProgram("timidity");
    const fs::path work = fs::temp_directory_path() / ("velmora-bench-rcpcv-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path samples = argc > 1 ? fs::path(argv[1]) : work / "samples";
    if (argc <= 1 && !velmora::test::WriteRcpSamples(samples)) {
        std::fprintf(stderr, "bench_rcpcv_convert: the samples cannot be written\n");
        return 1;
    }

    const fs::path large = work / "large.rcp";
    {
        const Bytes song = MakeLargeSong();
        std::ofstream(large, std::ios::binary).write(reinterpret_cast<const char*>(song.data()),
                                                      static_cast<std::streamsize>(song.size()));
    }
    const std::vector<fs::path> files = {samples / "scale.rcp", samples / "scale-g36.rcp", large};

    std::printf("%-22s %8s %9s %12s %16s %12s\n", "file", "bytes", "events", "core ms", "velmora-rcp2mid", "timidity -Om");
    for (const fs::path& file : files) {
        const Bytes bytes = ReadAll(file);
        velmora::rcpcv::ConvertResult first = velmora::rcpcv::ConvertRcp(bytes);
        if (!first.conversion) {
            std::printf("%-22s cannot be converted: %s\n", file.filename().c_str(), first.error.c_str());
            continue;
        }
        size_t events = 0;
        for (const auto& t : first.conversion->tracks) events += t.events.size();

        std::vector<double> core;
        const auto began = std::chrono::steady_clock::now();
        while (core.size() < 5 || (MsSince(began) < 1000 && core.size() < 2000)) {
            const auto t0 = std::chrono::steady_clock::now();
            velmora::rcpcv::ConvertResult r = velmora::rcpcv::ConvertRcp(bytes);
            const Bytes smf = velmora::rcpcv::WriteSmf(*r.conversion);
            core.push_back(MsSince(t0));
            if (smf.empty()) return 1;
        }
        const int runs = 9;
        const double ours = fs::exists(rcp2mid)
                                ? TimeCommand(Quoted(rcp2mid) + " " + Quoted(file) + " " + Quoted(work / "ours.mid") +
                                                  " >/dev/null 2>&1",
                                              runs)
                                : -1;
        const double theirs = timidity.empty() ? -1
                                               : TimeCommand("'" + timidity + "' -Om -o " + Quoted(work / "theirs.mid") +
                                                                 " " + Quoted(file) + " >/dev/null 2>&1",
                                                             runs);
        char oursText[32] = "-", theirsText[32] = "-";
        if (ours >= 0) std::snprintf(oursText, sizeof oursText, "%.2f", ours);
        if (theirs >= 0) std::snprintf(theirsText, sizeof theirsText, "%.2f", theirs);
        std::printf("%-22s %8zu %9zu %12.3f %16s %12s\n", file.filename().c_str(), bytes.size(), events, Median(core),
                    oursText, theirsText);
    }
    if (timidity.empty()) std::printf("(timidity is not installed: its column is empty)\n");
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
