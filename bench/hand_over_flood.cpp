// The hand-over to the running copy's socket under a flood of idle
// connections: the time from a second start's connect to the running copy's
// answer (the handler does nothing), as median and worst of RUNS hand-overs,
//   - with no other connection;
//   - with 1000 idle connections opened first and held (the server closes
//     all but the newest few at once, the rest after their 2 s);
//   - while another thread keeps opening idle connections, 1000 held at a time;
//   - for one frame at the size cap (one path that is refused unread).
// The server runs on this process's event loop, as in the program.
//
//   bench_hand_over_flood [RUNS]

#include "app/SingleInstance.h"
#include "tests/support/RawConnect.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

using velmora::test::ConnectTo;

// One hand-over from a thread of its own while this thread serves; its time in ms.
double TimedHandOver(const QString& socket, const velmora::HandOverRequest& request, velmora::HandOverResult* result) {
    std::atomic<bool> done{false};
    velmora::HandOverResult r{};
    const auto start = Clock::now();
    Clock::time_point end;
    std::thread second([&] {
        r = velmora::HandOverToRunningCopy(socket, request);
        end = Clock::now();
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    second.join();
    if (result) *result = r;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void Report(const char* what, std::vector<double> ms, int failed) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %8.3f ms   worst %8.3f ms   (%zu runs, %d not delivered)\n", what, ms[ms.size() / 2],
                ms.back(), ms.size(), failed);
}

void Measure(const char* what, const QString& socket, const velmora::HandOverRequest& request, int runs) {
    std::vector<double> ms;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        velmora::HandOverResult r{};
        ms.push_back(TimedHandOver(socket, request, &r));
        failed += r != velmora::HandOverResult::Delivered;
    }
    Report(what, ms, failed);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    rlimit lim{};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, 8192);
    ::setrlimit(RLIMIT_NOFILE, &lim);

    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("instance"));
    const QByteArray path = socket.toLocal8Bit();
    velmora::InstanceServer server;
    if (server.Listen(socket) != velmora::InstanceServer::ListenResult::Listening) return 1;
    server.setHandler([](const velmora::HandOverRequest&) {});
    server.setReady();
    velmora::HandOverRequest request;
    request.paths = {QStringLiteral("/music/song.mid")};

    Measure("no other connection", socket, request, runs);

    std::vector<int> idle;
    for (int i = 0; i < 1000; ++i) idle.push_back(ConnectTo(path));
    Measure("1000 idle connections open", socket, request, runs);
    for (const int fd : idle) ::close(fd);

    std::atomic<bool> stop{false};
    std::atomic<long> opened{0};
    std::thread flood([&] {
        std::deque<int> held;
        while (!stop) {
            const int fd = ConnectTo(path);
            if (fd >= 0) {
                held.push_back(fd);
                ++opened;
            }
            if (held.size() > 1000) {
                ::close(held.front());
                held.pop_front();
            }
        }
        for (const int fd : held) ::close(fd);
    });
    Measure("a flood of idle connections going on", socket, request, runs);
    stop = true;
    flood.join();
    std::printf("%-44s %ld connections opened by the flood\n", "", opened.load());

    velmora::HandOverRequest huge;
    huge.paths = {QString(2'000'000, QLatin1Char('a'))};
    Measure("one frame of 4 MiB (refused)", socket, huge, std::max(1, runs / 10));
    return 0;
}
