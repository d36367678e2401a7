// Opening songs and playing them out of archives, on a player whose port
// takes everything and sends nothing:
//  - OpenPaths of a folder of songs: until the list is built (the folder
//    listed, every path checked, the entries written) and until the first
//    song has started through the play request;
//  - OpenPaths of an LZH archive of 500 members (packed by our writer);
//  - a play request of an archive entry (the song and its companions taken
//    out into the work folder) to its first note, against the same song as
//    a plain file.
// Usage: bench_open_paths [songs, default 1000] [members, default 500] [song, default data/demo.mid]

#include "platform/WorkDir.h"
#include "playback/SilentPlayer.h"
#include "playlist/ArchiveAccess.h"
#include "playlist/Engine.h"
#include "playlist/OpenPaths.h"
#include "playlist/PlayList.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

using namespace velmora;
namespace fs = std::filesystem;
using Wall = std::chrono::steady_clock;

namespace {

double MsSince(Wall::time_point t0) { return std::chrono::duration<double, std::milli>(Wall::now() - t0).count(); }

// A port that notes when the first note-on passes it.
class FirstNotePort final : public MidiOutPort {
public:
    explicit FirstNotePort(std::atomic<bool>& seen) : seen_(seen) {}
    void send(uint8_t status, uint8_t, uint8_t data2) override {
        if ((status & 0xF0) == 0x90 && data2 != 0) seen_.store(true);
    }
    void sendLong(std::span<const uint8_t>) override {}
    void reset() override {}

private:
    std::atomic<bool>& seen_;
};

class FirstNoteService final : public MidiOutService {
public:
    std::vector<MidiOutDeviceInfo> devices() const override { return {{"first note"}}; }
    std::unique_ptr<MidiOutPort> open(int, std::function<void(PortNotice)> notice) override {
        notice(PortNotice::Opened);
        return std::make_unique<FirstNotePort>(seen);
    }
    std::atomic<bool> seen{false};
};

struct Stats {
    double best = 1e9, sum = 0;
    int n = 0;
    void add(double ms) {
        best = std::min(best, ms);
        sum += ms;
        ++n;
    }
    void print(const char* what) const { std::printf("  %-44s best %8.2f ms, mean %8.2f ms\n", what, best, sum / n); }
};

void Write(const fs::path& p, size_t bytes) {
    std::ofstream out(p, std::ios::binary);
    for (size_t i = 0; i < bytes; ++i) out.put(static_cast<char>('a' + i % 26));
}

}  // namespace

int main(int argc, char** argv) {
    const int songs = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int members = argc > 2 ? std::atoi(argv[2]) : 500;
    const fs::path source = argc > 3 ? fs::path(argv[3]) : fs::path(VELMORA_SOURCE_DIR "/data/demo.mid");
    const fs::path dir = fs::temp_directory_path() / ("velmora-bench-open-" + std::to_string(::getpid()));
    const fs::path work = dir / "work";
    fs::create_directories(dir / "folder");
    fs::create_directories(dir / "pack");
    SetWorkDirOverride(work);
    for (int i = 0; i < songs; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "song%04d.%s", i, i % 10 == 9 ? "rmi" : "mid");
        fs::copy_file(source, dir / "folder" / name, fs::copy_options::overwrite_existing);
    }
    std::vector<std::string> packFiles;
    for (int i = 0; i < members; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "tune%03d.mid", i);
        fs::copy_file(source, dir / "pack" / name, fs::copy_options::overwrite_existing);
        packFiles.push_back((dir / "pack" / name).string());
    }
    // The song to play, with its companions: a text, a document, a script and pictures.
    fs::create_directories(dir / "single");
    fs::copy_file(source, dir / "single" / "song.mid");
    Write(dir / "single" / "song.txt", 4000);
    Write(dir / "single" / "song.doc", 4000);
    Write(dir / "single" / "song.sry", 20000);
    for (int i = 0; i < 4; ++i) Write(dir / "single" / ("pic" + std::to_string(i) + ".png"), 30000);

    ManualClock clock{1000};
    ManualTimer timer{clock};
    FirstNoteService service;
    DroppedMessages messages;
    PlayerView view;
    EngineParts parts(service, clock, timer, messages, view);
    parts.noticeLimit = std::chrono::milliseconds(0);
    Engine engine(std::move(parts));
    ArchiveAccess& archives = engine.archives();
    PlayList& list = engine.list();
    OpenSources& sources = engine.sources();

    const std::string lzh = (dir / "pack.lzh").string();
    const std::string single = (dir / "single.lzh").string();
    std::vector<std::string> singleFiles;
    for (const auto& f : fs::directory_iterator(dir / "single")) singleFiles.push_back(f.path().string());
    std::sort(singleFiles.begin(), singleFiles.end());
    if (!archives.LibraryPresent(ArchiveType::Lzh) || !archives.AddToLzh(lzh, packFiles) ||
        !archives.AddToLzh(single, singleFiles)) {
        std::fprintf(stderr, "the LZH plugin is missing or could not write the archives\n");
        return 1;
    }

    const int runs = 20;
    Stats folderBuilt, folderStarted, lzhBuilt, plain, fromArchive;
    for (int r = 0; r < runs; ++r) {
        for (const auto& [path, expect, built] :
             {std::tuple{(dir / "folder").string(), songs, &folderBuilt}, std::tuple{lzh, members, &lzhBuilt}}) {
            const auto t0 = Wall::now();
            const std::vector<PlayListEntry> entries = CollectEntries({path}, sources);
            for (size_t k = 0; k < entries.size(); ++k) list.SetEntry(static_cast<int32_t>(k + 1), entries[k]);
            built->add(MsSince(t0));
            if (entries.size() != static_cast<size_t>(expect)) {
                std::fprintf(stderr, "%s gave %zu entries\n", path.c_str(), entries.size());
                return 1;
            }
            if (built == &folderBuilt) {
                list.RebuildFileList(static_cast<int32_t>(entries.size()), false);
                folderStarted.add(MsSince(t0));
            }
        }
        for (const auto& [entry, stats] :
             {std::pair{PlayListEntry{"song.mid", (dir / "single").string(), ""}, &plain},
              std::pair{PlayListEntry{"song.mid", dir.string(), "single.lzh"}, &fromArchive}}) {
            service.seen.store(false);
            const auto t0 = Wall::now();
            if (engine.request().PlayEntry(entry) != PlayOutcome::Started) {
                std::fprintf(stderr, "%s did not start\n", entry.fileName.c_str());
                return 1;
            }
            for (int ms = 0; ms < 600000 && !service.seen.load(); ++ms) timer.advance(1);
            stats->add(MsSince(t0));
        }
    }
    std::printf("%d runs; songs are %s (%ju bytes)\n", runs, source.filename().c_str(),
                static_cast<uintmax_t>(fs::file_size(source)));
    folderBuilt.print(("OpenPaths, folder of " + std::to_string(songs) + ": list built").c_str());
    folderStarted.print(("OpenPaths, folder of " + std::to_string(songs) + ": first song started").c_str());
    lzhBuilt.print(("OpenPaths, LZH of " + std::to_string(members) + ": list built").c_str());
    plain.print("play request to first note, plain file");
    fromArchive.print("play request to first note, from LZH (+6 comp.)");
    std::printf("  (the manual clock runs to the song's first note at once: the time is the work, not the song)\n");
    engine.player().StopAndClosePort();
    SetWorkDirOverride(std::nullopt);
    fs::remove_all(dir);
    return 0;
}
