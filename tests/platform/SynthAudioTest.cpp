// The built-in synthesizer heard as a user would: through a sound server.
// The test starts a private PulseAudio server with a null sink, plays a note
// and records the sink's monitor. Skipped where there is no SoundFont, no
// PulseAudio or the server does not start.

#include "platform/SystemMidiOut.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace velmora {
namespace {

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// A sound server of the test's own, in a runtime folder of its own. It runs
// as our child (not daemonised), so that it ends with the test: stopped and
// waited for by the destructor, and sent SIGTERM by the kernel (setpriv's
// parent-death signal) when the test process dies without unwinding, as a
// sanitizer's abort does.
class PrivateSoundServer {
public:
    PrivateSoundServer() {
        if (!OnPath("pulseaudio") || !OnPath("parec")) return;
        char pattern[] = "/tmp/velmora-pulse-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir_ = pattern;
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) oldRuntime_ = old;
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        std::vector<std::string> args;
        if (OnPath("setpriv")) args = {"setpriv", "--pdeathsig", "TERM"};
        for (const char* a : {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "-L", "module-null-sink", "-L",
                              "module-native-protocol-unix"})
            args.emplace_back(a);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // Ready once its socket is there; a server that gives up ends.
        const std::string socket = dir_ + "/pulse/native";
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pid_ > 0 && !std::filesystem::exists(socket) && std::chrono::steady_clock::now() < bound) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            poll(nullptr, 0, 5);
        }
        running_ = pid_ > 0 && std::filesystem::exists(socket);
    }
    ~PrivateSoundServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // A server that does not leave on SIGTERM within five seconds is killed.
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (waitpid(pid_, nullptr, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > bound) {
                    kill(pid_, SIGKILL);
                    waitpid(pid_, nullptr, 0);
                    break;
                }
                poll(nullptr, 0, 5);
            }
        }
        if (dir_.empty()) return;
        if (oldRuntime_.empty()) {
            unsetenv("XDG_RUNTIME_DIR");
        } else {
            setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;
    bool running() const { return running_; }
    pid_t pid() const { return pid_; }

private:
    std::string dir_;
    std::string oldRuntime_;
    pid_t pid_ = -1;
    bool running_ = false;
};

// Whether a process has ended (gone, or a zombie nobody has reaped yet).
bool Ended(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return true;
    const size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

// parec on the null sink's monitor, read until the audio is loud or a bound passes.
class MonitorRecorder {
public:
    MonitorRecorder() {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        char* argv[] = {const_cast<char*>("parec"), const_cast<char*>("-d"), const_cast<char*>("null.monitor"),
                        const_cast<char*>("--format=s16le"), const_cast<char*>("--rate=44100"),
                        const_cast<char*>("--channels=2"), nullptr};
        if (posix_spawnp(&pid_, "parec", &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        fd_ = fds[0];
    }
    ~MonitorRecorder() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    // The loudest sample seen before `loud` was reached or the bound passed.
    int peakUntil(int loud, std::chrono::seconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        int peak = 0;
        int16_t buf[4096];
        while (peak < loud && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t i = 0; i < n / 2; ++i) peak = std::max(peak, std::abs(int(buf[i])));
        }
        return peak;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

TEST(SynthAudio, ANotePlaysThroughTheSoundServer) {
    if (FindSoundFont({}).empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    PrivateSoundServer server;
    if (!server.running()) GTEST_SKIP() << "no PulseAudio server could be started";

    MidiOutConfig config;
    config.alsa = false;
    SystemMidiOut service(config);
    auto port = service.open(-1, [](PortNotice) {});
    ASSERT_TRUE(port) << service.lastError();
    if (service.synth().audioDriver() != "pulseaudio") GTEST_SKIP() << "the sound server was not reached";

    MonitorRecorder monitor;
    port->send(0xC0, 0, 0);
    port->send(0x90, 60, 110);
    EXPECT_GE(monitor.peakUntil(1000, std::chrono::seconds(10)), 1000);
    port->send(0x80, 60, 0);
}

TEST(SynthAudioDeathTest, ThePrivateServerEndsWithATestThatDies) {
    // A test that aborts (a failed sanitizer check) never runs its
    // destructors; its sound server must not outlive it.
    GTEST_FLAG_SET(death_test_style, "fast");  // the child shares the file name below
    const std::string pidFile = testing::TempDir() + "velmora-sound-server-" + std::to_string(getpid());
    std::filesystem::remove(pidFile);
    EXPECT_EXIT(
        {
            PrivateSoundServer server;
            if (server.running()) std::ofstream(pidFile) << server.pid() << '\n';
            std::abort();
        },
        testing::KilledBySignal(SIGABRT), "");
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    std::filesystem::remove(pidFile);
    if (pid <= 0) GTEST_SKIP() << "no PulseAudio server could be started";
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Ended(pid) && std::chrono::steady_clock::now() < bound) poll(nullptr, 0, 5);
    EXPECT_TRUE(Ended(pid)) << "the sound server " << pid << " outlived its test";
    if (!Ended(pid)) kill(pid, SIGKILL);
}

}  // namespace
}  // namespace velmora
