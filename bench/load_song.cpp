// Song loading speed and memory on generated files of 10 thousand, 1 million
// and 20 million events (format 1, a conductor track with 500 tempo changes,
// 16 note tracks mostly in running status, as large songs are written).
//
//   bench_load_song [EVENTS...]     (default: 10000 1000000 20000000)
//
// Each size is loaded in a child process of its own, so the peak resident
// memory it reports is that of loading that file alone.

#include "platform/MessageBox.h"
#include "song/LoadSong.h"
#include "song/SongView.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void PutVlq(Bytes& out, uint32_t v) {
    uint8_t buf[5];
    int n = 0;
    buf[n++] = v & 0x7F;
    for (v >>= 7; v != 0; v >>= 7) buf[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
    while (n > 0) out.push_back(buf[--n]);
}

void PutBe32(Bytes& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void PutTrack(Bytes& file, const Bytes& data) {
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    PutBe32(file, static_cast<uint32_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
}

Bytes MakeSong(uint64_t events) {
    constexpr int kNoteTracks = 16;
    constexpr int kTempoChanges = 500;
    const uint64_t perTrack = events / kNoteTracks;
    const uint64_t songTicks = perTrack * 30;  // note events 30 ticks apart on average

    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kNoteTracks + 1, 0x01, 0xE0};
    Bytes conductor;
    uint64_t last = 0;
    for (int i = 0; i < kTempoChanges; ++i) {
        const uint64_t at = songTicks * static_cast<uint64_t>(i) / kTempoChanges;
        PutVlq(conductor, static_cast<uint32_t>(at - last));
        last = at;
        const uint32_t tempo = 400000 + static_cast<uint32_t>(i % 7) * 25000;
        conductor.insert(conductor.end(), {0xFF, 0x51, 0x03, static_cast<uint8_t>(tempo >> 16),
                                           static_cast<uint8_t>(tempo >> 8), static_cast<uint8_t>(tempo)});
    }
    conductor.insert(conductor.end(), {0x00, 0xFF, 0x2F, 0x00});
    PutTrack(file, conductor);

    uint32_t rng = 12345;
    const auto next = [&rng] { rng = rng * 1103515245u + 12345u; return rng >> 8; };
    for (int t = 0; t < kNoteTracks; ++t) {
        Bytes data;
        data.reserve(perTrack * 4 + 16);
        const uint8_t channel = static_cast<uint8_t>(t);
        uint8_t running = 0;
        for (uint64_t i = 0; i < perTrack; ++i) {
            PutVlq(data, (i % 2 == 0) ? next() % 60 : next() % 4);  // mostly one-byte deltas, chords
            const uint8_t status = (i % 64 == 63) ? static_cast<uint8_t>(0xB0 | channel) : static_cast<uint8_t>(0x90 | channel);
            if (status != running) data.push_back(status);
            running = status;
            data.push_back(static_cast<uint8_t>(36 + next() % 60));
            data.push_back(static_cast<uint8_t>(i % 2 == 0 ? 64 + next() % 60 : 0));
        }
        data.insert(data.end(), {0x00, 0xFF, 0x2F, 0x00});
        PutTrack(file, data);
    }
    return file;
}

long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

class Quiet final : public velmora::MessageSink {
public:
    void showError(const std::string& text) override { std::fprintf(stderr, "load failed: %s\n", text.c_str()); }
};

// Runs in the child: loads the file five times and prints the best time;
// other work on the machine only ever slows a round down.
int Measure(const std::string& path, uint64_t fileBytes) {
    Quiet messages;
    velmora::SongView view;
    double best = 1e30;
    uint64_t events = 0, modelBytes = 0;
    const long rssBefore = StatusKb("VmRSS");
    for (int round = 0; round < 5; ++round) {
        std::string formatText = "SMF Format ";
        const auto t0 = std::chrono::steady_clock::now();
        std::optional<velmora::Song> song = velmora::LoadSong(path, "bench.mid", formatText, view, messages);
        const auto t1 = std::chrono::steady_clock::now();
        if (!song) return 1;
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
        events = song->eventCount();
        modelBytes = events * sizeof(velmora::Event) + song->bodyBytes.size() + song->bodies.size() * sizeof(velmora::Body);
    }
    std::printf("%10llu events  %7.1f MB  %8.4f s  %7.1f M events/s  %7.1f MB/s  model %7.1f MB  peak RSS %7.1f MB (%.1f before)\n",
                static_cast<unsigned long long>(events), fileBytes / 1e6, best, events / best / 1e6,
                fileBytes / best / 1e6, modelBytes / 1e6, StatusKb("VmHWM") / 1024.0, rssBefore / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<uint64_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {10000, 1000000, 20000000};

    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp ? tmp : "/tmp") + "/velmora-bench-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) return 1;
    int status = 0;
    for (const uint64_t n : sizes) {
        const std::string path = dir + "/song-" + std::to_string(n) + ".mid";
        uint64_t fileBytes;
        {
            const Bytes song = MakeSong(n);
            fileBytes = song.size();
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(song.data()),
                                                         static_cast<std::streamsize>(song.size()));
        }
        // A fresh process per size: its peak memory is this load's alone.
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0) {
            const int rc = Measure(path, fileBytes);
            std::fflush(stdout);
            std::_Exit(rc);
        }
        int childStatus = 0;
        ::waitpid(child, &childStatus, 0);
        if (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0) status = 1;
        ::unlink(path.c_str());
    }
    ::rmdir(dir.c_str());
    return status;
}
