// The WRD engine's figures, through dswrd.so as the WRD window drives it:
//  1. CPU while a busy script plays at 20 updates a second (a palette fade
//     and picture copies in every update), as a share of one core;
//  2. the time of a seek to the middle of a long script (10 000 commands,
//     with pictures), cold (pictures decoded) and warm (pictures cached):
//     the first update of the seek, which the work budget bounds;
//  3. a heavy script (a 4096 x 4096 screen copied onto itself 600 times in
//     its first instant): how long each update holds the window thread, the
//     longest and on average, and how many updates the script takes.
// Usage: bench_wrd_engine [seconds of busy play, default 60]

#include "tests/support/WrdFixtures.h"
#include "wrd/WrdEngineLibrary.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace velmora;
using wrd::fixtures::SryBuilder;

namespace {

constexpr int32_t kTpq = 480;        // 120 beats a minute: 960 ticks a second
constexpr int32_t kTicksPerUpdate = 48;  // 50 ms

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void WriteFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

// A 640 x 480 palette picture of stripes in 16 colours.
void WritePicture(const std::filesystem::path& p, int seed) {
    std::vector<uint8_t> pixels(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) pixels[static_cast<size_t>(y * 640 + x)] = static_cast<uint8_t>(((x + y + seed * 7) / 20) % 16);
    std::vector<uint32_t> colours;
    for (int i = 0; i < 16; ++i) colours.push_back(static_cast<uint32_t>((i * 16) << 16 | (255 - i * 16) << 8 | ((i * 40 + seed) & 0xFF)));
    wrd::fixtures::WritePalettePng(p.string(), 640, 480, pixels, colours);
}

std::vector<uint8_t> Merge(uint16_t p1, uint16_t p2, uint16_t out, uint8_t pct) {
    std::vector<uint8_t> p = SryBuilder::Op(0x42, {p1, p2, out});
    p.insert(p.end(), {0, 8, 0, 0, 8, 0, pct, static_cast<uint8_t>(100 - pct)});
    return p;
}

std::vector<uint8_t> Copy(uint16_t src, uint16_t dst, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t tx,
                          uint16_t ty, bool transparent) {
    std::vector<uint8_t> p = SryBuilder::Op(0x61, {src, dst});
    p.push_back(0xFF);
    p.push_back(transparent ? 1 : 0);
    for (uint32_t v : {x1, y1, x2, y2, tx, ty}) SryBuilder::U16(p, v);
    return p;
}

// Every update of the song has a frame: a fade step through a merge, the
// palette shown, two picture copies (one with transparency) and the screen
// shown whole.
std::vector<uint8_t> BusyScript(int frames) {
    SryBuilder b(kTpq);
    b.opening().cmd(SryBuilder::PalNew(1)).cmd(SryBuilder::PalNew(2)).cmd(SryBuilder::ScrNew(1, 640, 480, 0));
    b.cmd(SryBuilder::PngLoad(2, 1, "A.PNG")).cmd(SryBuilder::PngLoad(3, 2, "B.PNG"));
    for (int f = 0; f < frames; ++f) {
        b.at(f == 0 ? 0 : kTicksPerUpdate, Merge(1, 2, 0, static_cast<uint8_t>(f % 100)));
        b.cmd(SryBuilder::PalShow(0));
        b.cmd(Copy(2, 1, 0, 0, 639, 479, 0, 0, false));
        b.cmd(Copy(3, 1, static_cast<uint16_t>(f % 320), 0, static_cast<uint16_t>(f % 320 + 319), 239, 160, 120, true));
        b.cmd(SryBuilder::ShowAll(1));
    }
    return b.bytes();
}

// 10 000 commands over 2 000 frames: pictures loaded in turn from 40 files,
// boxes, copies, palette sets and shows.
std::vector<uint8_t> LongScript() {
    SryBuilder b(kTpq);
    b.opening().cmd(SryBuilder::PalNew(1)).cmd(SryBuilder::ScrNew(1, 640, 480, 0));
    int commands = 5;
    for (int f = 0; commands < 10000; ++f) {
        const std::string name = "P" + std::to_string(f % 40) + ".PNG";
        b.at(kTicksPerUpdate, SryBuilder::PngLoad(2, 1, name));
        b.cmd(SryBuilder::Box(1, 0xFF, static_cast<uint16_t>(f % 600), 0, static_cast<uint16_t>(f % 600 + 39), 479,
                              static_cast<uint8_t>(f)));
        b.cmd(Copy(2, 1, 0, 0, 319, 479, 320, 0, true));
        b.cmd(SryBuilder::PalShow(1));
        b.cmd(SryBuilder::ShowAll(1));
        commands += 5;
    }
    return b.bytes();
}

// A 4096 x 4096 screen copied onto itself `copies` times at tick 0.
std::vector<uint8_t> HeavyScript(int copies) {
    SryBuilder b(48);
    b.opening().cmd(SryBuilder::ScrNew(1, 4096, 4096, 0));
    for (int i = 0; i < copies; ++i) {
        std::vector<uint8_t> p = SryBuilder::Op(0x61, {1, 1});
        p.push_back(0xFF);
        p.push_back(0);
        for (uint32_t v : {0u, 0u, 4095u, 4095u, 1u, 1u}) SryBuilder::U16(p, v);
        b.cmd(p);
    }
    // Then a white square on the shown screen: the end is in sight.
    b.cmd(SryBuilder::PalSet(0, {0x01FFFFFFu})).cmd(SryBuilder::Box(0, 0xFF, 0, 0, 9, 9, 1));
    b.cmd(SryBuilder::PalShow(0)).cmd(SryBuilder::ShowAll(0));
    return b.bytes();
}

int32_t NoNotice(intptr_t, const DswrdNotice*, intptr_t) { return -1; }

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const auto dir = std::filesystem::temp_directory_path() / ("velmora-wrd-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    WritePicture(dir / "A.PNG", 1);
    WritePicture(dir / "B.PNG", 2);
    for (int i = 0; i < 40; ++i) WritePicture(dir / ("P" + std::to_string(i) + ".PNG"), i);
    const int updates = seconds * 20;
    WriteFile(dir / "busy.sry", BusyScript(updates));
    WriteFile(dir / "long.sry", LongScript());
    WriteFile(dir / "heavy.sry", HeavyScript(600));

    std::string error;
    std::unique_ptr<WrdEngineLibrary> engine = LoadDswrdPlugin(DefaultPluginFolders(), &error);
    if (!engine) {
        std::fprintf(stderr, "bench_wrd_engine: %s\n", error.c_str());
        return 1;
    }
    static int window = 0;
    DswrdHandle h = engine->dswrdAttachHWND(&window);
    engine->dswrdSetCallBack(h, NoNotice, 0);
    std::vector<uint32_t> image(640 * 480);
    const DswrdSurface surface{sizeof(DswrdSurface), 640, 480, 640 * 4, image.data()};

    // 1. Busy play: each update is one position call and one repaint, as the
    // window's timer and its paint do.
    engine->dswrdOpenFile(h, (dir / "busy.sry").string());
    DswrdPosition pos{16, 0, kTpq, 0};
    engine->dswrdProcessingWRD(h, pos);  // pictures decoded before the clock starts
    const double cpu0 = CpuSeconds();
    for (int u = 1; u <= updates; ++u) {
        pos.tick = u * kTicksPerUpdate;
        engine->dswrdProcessingWRD(h, pos);
        engine->dswrdRepaint(h, surface);
    }
    const double cpu = CpuSeconds() - cpu0;
    std::printf("busy script, %d updates (%d s of song at 20 a second): CPU %.3f s = %.2f %% of one core, %.3f ms an update\n",
                updates, seconds, cpu, 100.0 * cpu / seconds, 1000.0 * cpu / updates);

    // 2. Seek to the middle of the long script: restart, then one position call.
    engine->dswrdOpenFile(h, (dir / "long.sry").string());
    const int32_t middle = 1000 * kTicksPerUpdate;
    for (const char* kind : {"cold", "warm", "warm"}) {
        const auto t0 = std::chrono::steady_clock::now();
        engine->dswrdRestart(h);
        DswrdPosition to{16, middle, kTpq, 0};
        engine->dswrdProcessingWRD(h, to);
        engine->dswrdRepaint(h, surface);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("seek to the middle (tick %d) of a script of 10 000 commands with 40 pictures, %s: %.1f ms\n", middle, kind, ms);
    }

    // 3. The heavy script, updated as the window's timer does until its
    // last command has shown.
    const auto t00 = std::chrono::steady_clock::now();
    engine->dswrdOpenFile(h, (dir / "heavy.sry").string());
    const double open = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t00).count();
    double longest = 0, total = open;
    int heavyUpdates = 0;
    for (int u = 0; (image[0] & 0xFFFFFF) != 0xFFFFFF && u < 100000; ++u) {
        const auto t0 = std::chrono::steady_clock::now();
        DswrdPosition at{16, u * kTicksPerUpdate, kTpq, 0};
        engine->dswrdProcessingWRD(h, at);
        engine->dswrdRepaint(h, surface);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        longest = std::max(longest, ms);
        total += ms;
        ++heavyUpdates;
    }
    std::printf("heavy script (4096 x 4096 screen copied onto itself 600 times): %d updates, "
                "open %.1f ms, then the window thread held %.1f ms at most, %.1f ms on average, %.1f s in all\n",
                heavyUpdates, open, longest, (total - open) / heavyUpdates, total / 1000);
    engine->dswrdReset(h);
    engine->dswrdDestroy(h);
    std::filesystem::remove_all(dir);
    return 0;
}
