// Our LZH writer on a folder of songs, against `lha a` on the same files:
// archive sizes and the time to pack.
//   bench_lzh_writer SONG_FOLDER
// Make the songs first: bench/make_archive_songs.py /tmp/songs 100

#include "plugins/archiver/ArchiveReader.h"
#include "plugins/archiver/ArchiverCommand.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

uintmax_t SizeOf(const fs::path& p) {
    std::error_code ec;
    const uintmax_t n = fs::file_size(p, ec);
    return ec ? 0 : n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SONG_FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path songs = fs::absolute(argv[1]);
    std::vector<std::string> names;
    uintmax_t input = 0;
    for (const auto& e : fs::directory_iterator(songs)) {
        if (!e.is_regular_file()) continue;
        names.push_back(e.path().filename().string());
        input += e.file_size();
    }
    std::sort(names.begin(), names.end());
    const fs::path work = fs::temp_directory_path() / ("velmora-bench-lzh-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path ours = work / "ours.lzh", theirs = work / "lha.lzh";

    // Best of five runs, each a fresh archive of every file.
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        fs::remove(ours);
        const auto t0 = Clock::now();
        const auto r = velmora::archiver::AddToLzh(ours.string(), {(songs / "*.*").string()});
        best = std::min(best, Ms(Clock::now() - t0));
        if (r.code != kArchiverOk) {
            std::fprintf(stderr, "packing failed: %s", r.message.c_str());
            return 1;
        }
    }
    // Read back what we wrote: every member, bit for bit the input.
    size_t checked = 0;
    velmora::archiver::VisitArchive(ours.string(), velmora::archiver::ArchiveFormat::Lzh,
                                    [&](const velmora::archiver::StoredMember& m, velmora::archiver::MemberData& data) {
        std::string got;
        std::span<const uint8_t> piece;
        while (data.next(piece) && !piece.empty()) got.append(piece.begin(), piece.end());
        FILE* f = std::fopen((songs / m.baseName).c_str(), "rb");
        std::string want(SizeOf(songs / m.baseName), '\0');
        if (f && std::fread(want.data(), 1, want.size(), f) == want.size() && got == want) ++checked;
        if (f) std::fclose(f);
        return true;
    });

    std::printf("files                 %zu (%ju bytes, %.1f KB on average)\n", names.size(), input,
                names.empty() ? 0.0 : static_cast<double>(input) / static_cast<double>(names.size()) / 1024.0);
    std::printf("ours    -lh5-         %ju bytes (%.1f%%), %.1f ms best of 5 (%.1f MB/s), %zu members read back intact\n",
                SizeOf(ours), 100.0 * static_cast<double>(SizeOf(ours)) / static_cast<double>(input), best,
                static_cast<double>(input) / 1e3 / best, checked);
    if (std::system("command -v lha >/dev/null 2>&1") == 0) {
        std::string cmd = "cd '" + songs.string() + "' && lha a '" + theirs.string() + "'";
        for (const std::string& n : names) cmd += " '" + n + "'";
        cmd += " >/dev/null 2>&1";
        const auto t0 = Clock::now();
        const int status = std::system(cmd.c_str());
        const double ms = Ms(Clock::now() - t0);
        std::printf("lha a   (jlha-utils)  %ju bytes (%.1f%%), %.1f ms one run, Java start-up included%s\n",
                    SizeOf(theirs), 100.0 * static_cast<double>(SizeOf(theirs)) / static_cast<double>(input), ms,
                    status == 0 ? "" : " (lha failed)");
        std::printf("ours / lha            %.3f\n", static_cast<double>(SizeOf(ours)) / static_cast<double>(SizeOf(theirs)));
    } else {
        std::printf("lha a                 not installed\n");
    }
    fs::remove_all(work);
    return 0;
}
