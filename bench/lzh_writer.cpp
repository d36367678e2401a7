// Our LZH writer on a folder of songs, against `lha a` on the same files:
// archive sizes and the time to pack. Then the save command's LZH form on a
// list of 500 of those songs over an existing archive of 500 members, and
// adding to that archive, each in a process of its own for its peak memory;
// and adding to an archive whose 3000 old members of 1 MiB of zeros each
// (a small file) would be far too much to read back.
//   bench_lzh_writer SONG_FOLDER
// Make the songs first: bench/make_archive_songs.py /tmp/songs 100

#include "platform/WorkDir.h"
#include "playlist/ArchiveAccess.h"
#include "playlist/PackSongs.h"
#include "plugins/archiver/ArchiveReader.h"
#include "plugins/archiver/ArchiverCommand.h"
#include "plugins/archiver/LzhWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <fstream>
#include <functional>
#include <iterator>
#include <cstring>
#include <sys/wait.h>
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

class PrintMessages final : public velmora::MessageSink {
public:
    void showError(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
};

struct Run {
    double ms = 0;
    long peakKiB = 0;  // the peak resident size above what the process held at the start
    bool ok = false;
};

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field) + 1, nullptr, 10);
    return 0;
}

// Runs `work` in a child process of its own, so that its peak memory is its own.
Run InChild(const std::function<bool()>& work) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        // The peak starts again from what the child holds now (what it
        // shares with the parent included).
        std::ofstream("/proc/self/clear_refs") << "5";
        const long start = StatusKiB("VmRSS");
        const auto t0 = Clock::now();
        Run r;
        r.ok = work();
        r.ms = Ms(Clock::now() - t0);
        r.peakKiB = StatusKiB("VmHWM") - start;
        if (::write(pipeFds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) ::_exit(1);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    Run r;
    if (::read(pipeFds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = {};
    ::close(pipeFds[0]);
    ::waitpid(pid, nullptr, 0);
    return r;
}

std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An archive of `count` members of 1 MiB of zeros: one member compressed
// once, its copies told apart by a name of the same length.
std::vector<uint8_t> ZeroFlood(size_t count) {
    const velmora::archiver::LzhInput zeros{"z0000.mid", std::vector<uint8_t>(1u << 20, 0), 0};
    const std::vector<uint8_t> member = velmora::archiver::WriteLzhMember(zeros);
    const size_t headerSize = member[0] | (member[1] << 8);
    const std::string marker = "z0000";
    const size_t at = static_cast<size_t>(std::search(member.begin(), member.end(), marker.begin(), marker.end()) - member.begin());
    std::vector<uint8_t> out;
    for (size_t k = 0; k < count; ++k) {
        std::vector<uint8_t> copy = member;
        char digits[6];
        std::snprintf(digits, sizeof digits, "%04zu", k);
        for (size_t i = 0; i < 4; ++i) copy[at + 1 + i] = static_cast<uint8_t>(digits[i]);
        copy[27] = copy[28] = 0;
        const uint16_t crc = velmora::archiver::LzhCrc16(std::span<const uint8_t>(copy.data(), headerSize));
        copy[27] = static_cast<uint8_t>(crc);
        copy[28] = static_cast<uint8_t>(crc >> 8);
        out.insert(out.end(), copy.begin(), copy.end());
    }
    out.push_back(velmora::archiver::kLzhEndMark);
    return out;
}

// The save of a list over an old archive, adding to it, and adding to a flood.
int SaveOverAnArchive(const fs::path& songs, const std::vector<std::string>& names, const fs::path& work) {
    if (names.empty()) return 1;
    // The list: 500 entries over the songs of the folder, in their own folders
    // so that every entry keeps its name.
    std::vector<velmora::PlayListEntry> list;
    std::vector<velmora::archiver::LzhInput> old;
    for (size_t i = 0; i < 500; ++i) {
        const fs::path folder = work / "list" / std::to_string(i);
        fs::create_directories(folder);
        const std::string name = "song" + std::to_string(i) + ".mid";
        fs::copy_file(songs / names[i % names.size()], folder / name);
        list.push_back({name, folder.string(), ""});
        old.push_back({"old" + std::to_string(i) + ".mid", ReadAll(songs / names[(i + 7) % names.size()]), 0});
    }
    const fs::path archive = work / "saved.lzh";
    const std::vector<uint8_t> oldBytes = velmora::archiver::WriteLzhArchive(old);
    velmora::SetWorkDirOverride(work / "workdir");

    WriteAll(archive, oldBytes);
    const Run save = InChild([&] {
        PrintMessages messages;
        velmora::ArchiveAccess archives(messages);
        if (!archives.LibraryPresent(velmora::ArchiveType::Lzh)) return false;
        return velmora::PackSongsIntoLzh(archive.string(), list, archives, velmora::WorkDir().value() / "ArcTemp", messages);
    });
    const uintmax_t savedBytes = SizeOf(archive);

    WriteAll(archive, oldBytes);
    std::vector<std::string> files;
    for (const auto& e : list) files.push_back(e.folder + "/" + e.fileName);
    const Run add = InChild([&] { return velmora::archiver::AddToLzh(archive.string(), files).code == kArchiverOk; });
    const uintmax_t addedBytes = SizeOf(archive);

    const fs::path flood = work / "flood.lzh";
    WriteAll(flood, ZeroFlood(3000));
    const Run refused = InChild([&] {
        return velmora::archiver::AddToLzh(flood.string(), {files.front()}).code == kArchiverTooLarge;
    });

    const Run idle = InChild([] { return true; });
    std::printf("(peaks above the process's own start; one doing nothing: %ld KiB)\n", idle.peakKiB);
    std::printf("save 500 songs over a 500-member archive (replaced): %.0f ms, peak %ld KiB, %ju bytes%s\n", save.ms,
                save.peakKiB, savedBytes, save.ok ? "" : " (FAILED)");
    std::printf("add 500 songs to the 500-member archive:            %.0f ms, peak %ld KiB, %ju bytes%s\n", add.ms,
                add.peakKiB, addedBytes, add.ok ? "" : " (FAILED)");
    std::printf("add 1 song to 3000 members of 1 MiB zeros (%ju bytes): refused in %.0f ms, peak %ld KiB%s\n",
                SizeOf(flood), refused.ms, refused.peakKiB, refused.ok ? "" : " (NOT REFUSED)");
    return save.ok && add.ok && refused.ok ? 0 : 1;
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
        if (status != 0 || SizeOf(theirs) == 0) {
            std::printf("lha a                 cannot create archives here (lhasa's lha only extracts)\n");
        } else {
            std::printf("lha a   (jlha-utils)  %ju bytes (%.1f%%), %.1f ms one run, Java start-up included\n",
                        SizeOf(theirs), 100.0 * static_cast<double>(SizeOf(theirs)) / static_cast<double>(input), ms);
            std::printf("ours / lha            %.3f\n", static_cast<double>(SizeOf(ours)) / static_cast<double>(SizeOf(theirs)));
        }
    } else {
        std::printf("lha a                 not installed\n");
    }
    const int saved = SaveOverAnArchive(songs, names, work);
    fs::remove_all(work);
    return saved;
}
