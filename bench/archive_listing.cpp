// Archive access through the real plugin: the time to list an LZH archive
// of 500 songs into play-list entries, and the time to take one song with
// its companions out into the work folder (what an archive entry adds to a
// play request over a plain file).
//   bench_archive_listing SONG_FOLDER
// Make the songs first: bench/make_archive_songs.py /tmp/songs 100

#include "platform/WorkDir.h"
#include "playlist/ArchiveAccess.h"
#include "plugins/archiver/LzhWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

class PrintMessages final : public velmora::MessageSink {
public:
    void showError(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F>
double MedianMs(int runs, F f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SONG_FOLDER\n", argv[0]);
        return 2;
    }
    std::vector<velmora::archiver::LzhInput> songs;
    for (const auto& e : fs::directory_iterator(argv[1])) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        songs.push_back({e.path().stem().string(), std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), 0});
    }
    if (songs.empty()) return 2;
    // 500 song members, a document for every tenth and a few pictures.
    std::vector<velmora::archiver::LzhInput> members;
    for (int i = 0; i < 500; ++i) {
        velmora::archiver::LzhInput m = songs[static_cast<size_t>(i) % songs.size()];
        m.name = "tune" + std::to_string(i) + ".mid";
        members.push_back(m);
        if (i % 10 == 0) members.push_back({"tune" + std::to_string(i) + ".txt", std::vector<uint8_t>(3000, 'd'), 0});
    }
    for (int i = 0; i < 4; ++i) members.push_back({"pic" + std::to_string(i) + ".png", std::vector<uint8_t>(20000, 'p'), 0});

    const fs::path work = fs::temp_directory_path() / ("velmora-bench-archive-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path archive = work / "pack.lzh";
    {
        const std::vector<uint8_t> bytes = velmora::archiver::WriteLzhArchive(members);
        std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
    }
    velmora::SetWorkDirOverride(work / "workdir");

    PrintMessages messages;
    velmora::ArchiveAccess access(messages);
    if (!access.LibraryPresent(velmora::ArchiveType::Lzh)) {
        std::fprintf(stderr, "unlha32.so not found beside the program\n");
        return 1;
    }
    size_t listed = 0;
    const double listMs = MedianMs(21, [&] { listed = access.ListArchiveSongs(archive.string()).size(); });
    const velmora::PlayListEntry song{"tune250.mid", work.string(), "pack.lzh"};
    const velmora::PlayListEntry withDoc{"tune490.mid", work.string(), "pack.lzh"};
    const double extractMs = MedianMs(21, [&] { access.ExtractEntry(song); });
    const double extractDocMs = MedianMs(21, [&] { access.ExtractEntry(withDoc); });

    std::printf("archive               %ju bytes, %zu members\n", static_cast<uintmax_t>(fs::file_size(archive)),
                members.size());
    std::printf("listing to entries    %.2f ms median of 21 (%zu song entries)\n", listMs, listed);
    std::printf("extract song+companions %.2f ms median of 21 (song, 4 pictures)\n", extractMs);
    std::printf("extract with document %.2f ms median of 21 (song, its text, 4 pictures)\n", extractDocMs);
    fs::remove_all(work);
    return 0;
}
