// OpenPaths of a folder of songs: the time until the list is built (the
// folder listed, every path checked, the entries written) and until the
// first song has started through the play request, on a player whose port
// takes everything and sends nothing.
// Usage: bench_open_paths [songs, default 1000] [song file, default data/demo.mid]

#include "playback/SilentPlayer.h"
#include "playlist/OpenPaths.h"
#include "playlist/PlayList.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace velmora;
namespace fs = std::filesystem;

namespace {

double MsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int songs = argc > 1 ? std::atoi(argv[1]) : 1000;
    const fs::path source = argc > 2 ? fs::path(argv[2]) : fs::path(VELMORA_SOURCE_DIR "/data/demo.mid");
    const fs::path dir = fs::temp_directory_path() / ("velmora-bench-open-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (int i = 0; i < songs; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "song%04d.%s", i, i % 10 == 9 ? "rmi" : "mid");
        fs::copy_file(source, dir / name, fs::copy_options::overwrite_existing);
    }

    ManualClock clock{1000};
    ManualTimer timer{clock};
    NullMidiOutService service;
    DroppedMessages messages;
    PlayerView view;
    std::unique_ptr<SongLoader> loader = MakeFileSongLoader(messages);
    PlayerDeps deps(service, clock, timer, messages, view, *loader);
    deps.noticeLimit = std::chrono::milliseconds(0);
    Player player(std::move(deps));
    PlayList list(player);
    OpenSources sources(messages);

    const int runs = 20;
    double bestBuilt = 1e9, sumBuilt = 0, bestStarted = 1e9, sumStarted = 0;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        // What the folder command and a dropped folder do, up to the list.
        const std::vector<PlayListEntry> entries = CollectEntries({dir.string()}, sources);
        for (size_t k = 0; k < entries.size(); ++k) list.SetEntry(static_cast<int32_t>(k + 1), entries[k]);
        const double built = MsSince(t0);
        const auto t1 = std::chrono::steady_clock::now();
        list.RebuildFileList(static_cast<int32_t>(entries.size()), false);
        const double started = built + MsSince(t1);
        if (entries.size() != static_cast<size_t>(songs) || !timer.running()) {
            std::fprintf(stderr, "the list has %zu entries, the first song %s\n", entries.size(),
                         timer.running() ? "plays" : "did not start");
            return 1;
        }
        bestBuilt = std::min(bestBuilt, built);
        sumBuilt += built;
        bestStarted = std::min(bestStarted, started);
        sumStarted += started;
    }
    std::printf("OpenPaths of a folder of %d songs (%s, %ju bytes each), %d runs:\n", songs,
                source.filename().c_str(), static_cast<uintmax_t>(fs::file_size(source)), runs);
    std::printf("  list built:           best %.2f ms, mean %.2f ms\n", bestBuilt, sumBuilt / runs);
    std::printf("  first song started:   best %.2f ms, mean %.2f ms\n", bestStarted, sumStarted / runs);
    player.Shutdown();
    fs::remove_all(dir);
    return 0;
}
