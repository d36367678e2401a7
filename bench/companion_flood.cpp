// Bytes a play writes into the work folder when the song's ZIP holds 5000
// pictures of 1 MiB each (about 5 MB packed): the archive is made here with
// libarchive, the song is played through the engine as the program wires it
// (the real archiver plugin), and the work folder is measured after the
// start, after the next song's start and after the engine has ended.
//
// bench_companion_flood [pictures] [work folder]

#include "platform/ManualClock.h"
#include "platform/WorkDir.h"
#include "playback/SilentPlayer.h"
#include "playlist/Engine.h"

#include <archive.h>
#include <archive_entry.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace velmora;

namespace {

void AddMember(archive* a, const std::string& name, const std::vector<char>& data) {
    archive_entry* e = archive_entry_new();
    archive_entry_copy_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
    archive_write_header(a, e);
    if (!data.empty()) archive_write_data(a, data.data(), data.size());
    archive_entry_free(e);
}

struct Measure {
    uintmax_t bytes = 0;
    size_t files = 0;
};

Measure Measured(const fs::path& folder) {
    Measure m;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file()) {
            m.bytes += it->file_size();
            ++m.files;
        }
    }
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    const int pictures = argc > 1 ? std::atoi(argv[1]) : 5000;
    char pattern[] = "/tmp/velmora-flood-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    const fs::path dir = pattern;
    const fs::path work = argc > 2 ? fs::path(argv[2]) : dir / "work";
    SetWorkDirOverride(work);

    std::ifstream in(fs::path(VELMORA_SOURCE_DIR) / "tests/fixtures/song/format1.mid", std::ios::binary);
    const std::vector<char> song((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const fs::path zip = dir / "flood.zip";
    {
        archive* a = archive_write_new();
        archive_write_set_format_zip(a);
        archive_write_open_filename(a, zip.c_str());
        AddMember(a, "song.mid", song);
        AddMember(a, "other.mid", song);
        const std::vector<char> picture(1u << 20, '\0');
        for (int i = 0; i < pictures; ++i) AddMember(a, "pic" + std::to_string(i) + ".png", picture);
        archive_write_close(a);
        archive_write_free(a);
    }

    ManualClock clock{1000};
    ManualTimer timer{clock};
    NullMidiOutService service;
    DroppedMessages messages;
    PlayerView view;
    auto engine = std::make_unique<Engine>([&] {
        EngineParts parts(service, clock, timer, messages, view);
        parts.noticeLimit = std::chrono::milliseconds(0);
        return parts;
    }());
    const auto t0 = std::chrono::steady_clock::now();
    const PlayOutcome started = engine->request().PlayEntry(PlayListEntry{"song.mid", dir.string(), "flood.zip"});
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const Measure afterStart = Measured(work);
    engine->request().PlayEntry(PlayListEntry{"other.mid", dir.string(), "flood.zip"});
    const Measure afterNext = Measured(work);
    engine.reset();
    const Measure afterEnd = Measured(work);

    std::printf("archive: %s, %ju bytes, the song and %d pictures of 1 MiB\n", zip.c_str(),
                static_cast<uintmax_t>(fs::file_size(zip)), pictures);
    std::printf("start: %s in %.0f ms\n", started == PlayOutcome::Started ? "played" : "did not play", ms);
    std::printf("work folder after the start:      %ju bytes in %zu files\n", afterStart.bytes, afterStart.files);
    std::printf("work folder after the next start: %ju bytes in %zu files\n", afterNext.bytes, afterNext.files);
    std::printf("work folder after the end:        %ju bytes in %zu files\n", afterEnd.bytes, afterEnd.files);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return started == PlayOutcome::Started ? 0 : 1;
}
