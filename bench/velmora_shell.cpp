// Start-up and hand-over of the velmora program as a user meets them:
//   - start-up: from the start of the process to both windows painted, with
//     and without a song on the command line;
//   - hand-over: from the start of a second `velmora SONG` to that song's
//     first note at the first copy, with the first copy running and with it
//     resident (closed with F4, which needs an X display with a window
//     manager and xdotool; without them that part is left out), and with
//     the first copy showing a heavy WRD script (a 4096 x 4096 screen copied
//     onto itself 3000 times, a quarter note into the song).
// The first copy plays to the recorder of --record-output, which stamps
// every note-on (VELMORA_TRACE_FD); the song has one note at its start and
// then only silence, so every stamp after a second start is that start's.
// Everything runs on a private socket and private XDG folders.
//
//   velmora_shell VELMORA [RUNS]
//
// The figures of record are taken under Xvfb with openbox:
//   xvfb-run -a -s "-screen 0 1280x1024x24" sh -c 'openbox & sleep 1; velmora_shell build/bench/app/velmora 20'

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long long NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The stamps one copy writes, read as they come.
class Trace {
public:
    explicit Trace(int fd) : fd_(fd), reader_([this] { run(); }) {}
    ~Trace() {
        close(fd_);
        reader_.join();
    }
    // The first stamp of `what` later than `after`; -1 when none came within `limitMs`.
    long long waitFor(const char* what, long long after, int limitMs = 10000) {
        const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
        while (Clock::now() < end) {
            {
                std::lock_guard lock(m_);
                for (const auto& [kind, ns] : stamps_)
                    if (kind == what && ns > after) return ns;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return -1;
    }

private:
    void run() {
        std::string line;
        char buf[256];
        for (;;) {
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) return;
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] != '\n') {
                    line += buf[i];
                    continue;
                }
                const size_t space = line.find(' ');
                if (space != std::string::npos) {
                    std::lock_guard lock(m_);
                    stamps_.emplace_back(line.substr(0, space), std::atoll(line.c_str() + space + 1));
                }
                line.clear();
            }
        }
    }
    int fd_;
    std::mutex m_;
    std::vector<std::pair<std::string, long long>> stamps_;
    std::thread reader_;
};

struct Copy {
    pid_t pid = -1;
    std::unique_ptr<Trace> trace;
};

// Starts velmora with `args`; with `traced` its stamps come back on a pipe.
Copy Start(const std::string& velmora, const std::vector<std::string>& args, bool traced) {
    int fds[2] = {-1, -1};
    if (traced && pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        if (traced) {
            // The read end may be descriptor 3 itself: dup2 then replaces it.
            if (fds[0] != 3) close(fds[0]);
            dup2(fds[1], 3);
            if (fds[1] != 3) close(fds[1]);
            setenv("VELMORA_TRACE_FD", "3", 1);
        } else {
            unsetenv("VELMORA_TRACE_FD");
        }
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(velmora.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(velmora.c_str(), argv.data());
        _exit(127);
    }
    Copy c;
    c.pid = pid;
    if (traced) {
        close(fds[1]);
        c.trace = std::make_unique<Trace>(fds[0]);
    }
    return c;
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void Quit(const std::string& velmora, Copy& first) {
    Copy q = Start(velmora, {"--quit"}, false);
    Wait(q.pid);
    Wait(first.pid);
}

void Report(const char* what, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("%-44s no runs\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
    std::printf("%-44s median %7.1f ms   max %7.1f ms   (%zu runs)\n", what, median, ms.back(), ms.size());
}

// One note at the start, then silence for a minute.
void WriteSong(const std::string& path) {
    const unsigned char smf[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
        'M', 'T', 'r', 'k', 0, 0, 0, 15,
        0x00, 0x90, 60, 100,
        0x83, 0x60, 0x80, 60, 0,
        // 57600 ticks later (a minute at 120 BPM): the end.
        0x83, 0xC2, 0x00, 0xFF, 0x2F, 0x00,
    };
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(smf), sizeof smf);
}

void PutVlq(std::string& out, uint32_t v) {
    char buf[5];
    int n = 0;
    buf[n++] = static_cast<char>(v & 0x7F);
    while ((v >>= 7) != 0) buf[n++] = static_cast<char>(0x80 | (v & 0x7F));
    while (n > 0) out += buf[--n];
}

// A SherryWRD script: time base 48; at its start a 640 x 480 screen and a
// 4096 x 4096 one; a quarter note later the large one copied onto itself
// `copies` times, one pixel down and right each.
void WriteHeavyScript(const std::string& path, int copies) {
    std::string b("Sherry WRD\0\0\0\0\0\0", 16);
    const auto packet = [&](uint32_t delta, const std::string& p, bool header = false) {
        if (!header) PutVlq(b, delta);
        PutVlq(b, static_cast<uint32_t>(p.size()));
        b += p;
    };
    const auto u16 = [](uint32_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
    packet(0, std::string("\x21", 1) + u16(48), true);
    packet(0, std::string("\x00", 1), true);  // end of the header
    packet(0, "\x01");
    packet(0, "\x21" + u16(0));
    packet(0, "\x25" + u16(0) + u16(640) + u16(480) + std::string(1, '\0'));
    packet(0, "\x25" + u16(1) + u16(4096) + u16(4096) + std::string(1, '\0'));
    for (int i = 0; i < copies; ++i)
        packet(i == 0 ? 48 : 0, "\x61" + u16(1) + u16(1) + "\xFF" + std::string(1, '\0') + u16(0) + u16(0) + u16(4095) + u16(4095) +
                      u16(1) + u16(1));
    packet(0, "\x35" + u16(0) + u16(0) + u16(0));
    b += std::string("\x00\x01\x00", 3);
    std::ofstream(path, std::ios::binary) << b;
}

bool HaveWindowManagerTools() {
    return std::getenv("DISPLAY") && std::system("command -v xdotool >/dev/null 2>&1") == 0;
}

// F4 ("終了") on the control window: the copy goes resident.
bool CloseControlWindow(pid_t pid) {
    const std::string cmd = "xdotool search --sync --onlyvisible --pid " + std::to_string(pid) +
                            " --name '^Velmora$' windowactivate --sync key F4 >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s VELMORA [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string velmora = std::filesystem::absolute(argv[1]).string();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;

    char tmpl[] = "/tmp/velmora-shell-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    setenv("VELMORA_INSTANCE_SOCKET", (dir + "/instance").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    const std::string song = dir + "/one-note.mid";
    WriteSong(song);
    std::printf("velmora_shell: %s, %s\n", velmora.c_str(),
                std::getenv("DISPLAY") ? "X display" : "no X display (QT_QPA_PLATFORM decides)");

    // Start-up to both windows painted.
    std::vector<double> bare, withSong;
    for (int i = 0; i < runs; ++i) {
        for (const bool songArg : {false, true}) {
            const long long t0 = NowNs();
            std::vector<std::string> args = {"--record-output"};
            if (songArg) args.push_back(song);
            Copy c = Start(velmora, args, true);
            const long long shown = c.trace->waitFor("shown", t0);
            if (shown > 0) (songArg ? withSong : bare).push_back((shown - t0) / 1e6);
            Quit(velmora, c);
        }
    }
    Report("start-up to both windows shown, no song", bare);
    Report("start-up to both windows shown, with a song", withSong);

    // Hand-over to a running copy, then to a resident one.
    Copy first = Start(velmora, {"--record-output"}, true);
    if (first.trace->waitFor("shown", 0) < 0) {
        std::fprintf(stderr, "velmora_shell: the first copy did not come up\n");
        kill(first.pid, SIGKILL);
        Wait(first.pid);
        return 1;
    }
    const bool resident = HaveWindowManagerTools();
    for (const bool fromResident : {false, true}) {
        if (fromResident && !resident) {
            std::printf("%-44s left out (needs X, a window manager and xdotool)\n", "hand-over from resident mode");
            break;
        }
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i) {
            if (fromResident && !CloseControlWindow(first.pid)) break;
            // Let the first copy settle (its song's one note is long past).
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const long long t0 = NowNs();
            Copy second = Start(velmora, {song}, false);
            const long long note = first.trace->waitFor("note", t0);
            const int rc = Wait(second.pid);
            if (note > 0 && rc == 0) ms.push_back((note - t0) / 1e6);
        }
        Report(fromResident ? "hand-over to first note, from resident mode" : "hand-over to first note, running",
               ms);
    }

    // Hand-over while the first copy shows a heavy WRD script: each run
    // hands the heavy song over first and, once its note has sounded and its
    // script's copies have begun (a quarter note, 500 ms, later), times the
    // hand-over of the one-note song.
    if (resident) {
        Quit(velmora, first);
        first = Start(velmora, {"--record-output"}, true);
        first.trace->waitFor("shown", 0);
    }
    const std::string heavy = dir + "/heavy.mid";
    WriteSong(heavy);
    WriteHeavyScript(dir + "/heavy.sry", 3000);
    std::vector<double> heavyMs;
    for (int i = 0; i < runs; ++i) {
        const long long loaded = NowNs();
        Copy load = Start(velmora, {heavy}, false);
        Wait(load.pid);
        if (first.trace->waitFor("note", loaded) < 0) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        const long long t0 = NowNs();
        Copy second = Start(velmora, {song}, false);
        const long long note = first.trace->waitFor("note", t0);
        const int rc = Wait(second.pid);
        if (note > 0 && rc == 0) heavyMs.push_back((note - t0) / 1e6);
    }
    Report("hand-over to first note, heavy WRD script", heavyMs);
    Quit(velmora, first);
    std::filesystem::remove_all(dir);
    return 0;
}
