// Measures the velmora program as a user runs it: started on a song with
// --record-output (the song goes to an in-memory recorder, so the
// synthesizer's audio rendering is left out), both windows drawing at the
// default drawing period (GTimer 50). After a warm-up it reads the process's
// user and system time from /proc/<pid>/stat over the measured span and
// reports them as a share of one core.
//
//   velmora_cpu VELMORA SONG [SECONDS] [WARMUP_SECONDS]
//
// Run it under Xvfb for the figure of record:
//   xvfb-run -a -s "-screen 0 1280x1024x24" velmora_cpu build/bench/app/velmora dense.mid 30
// (bench/make_dense_song.py writes a dense song.)

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// utime + stime of a process, in clock ticks; -1 when it is gone.
long long CpuTicks(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(f, line)) return -1;
    // The command name is in parentheses and may hold blanks: fields count
    // from after the last ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; rest >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) {
            stime = std::atoll(field.c_str());
            break;
        }
    }
    return utime + stime;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s VELMORA SONG [SECONDS] [WARMUP_SECONDS]\n", argv[0]);
        return 2;
    }
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 30;
    const int warmup = argc > 4 ? std::atoi(argv[4]) : 3;

    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        execl(argv[1], argv[1], "--record-output", argv[2], static_cast<char*>(nullptr));
        _exit(127);
    }

    std::this_thread::sleep_for(std::chrono::seconds(warmup));
    const long long before = CpuTicks(pid);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long after = CpuTicks(pid);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (before < 0 || after < 0) {
        std::fprintf(stderr, "velmora ended early (status %d)\n", status);
        return 1;
    }
    const double cpuSeconds = static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::printf("velmora CPU over %.1f s of playing: %.2f s, %.2f %% of one core\n", wall, cpuSeconds,
                100.0 * cpuSeconds / wall);
    return 0;
}
