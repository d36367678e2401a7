// One running copy: the hand-over on a private socket, a stale socket left
// by a crashed copy, and the real program as the second copy.

#include "app/SingleInstance.h"

#include "tests/support/OtherUser.h"
#include "tests/support/RawConnect.h"
#include "tests/support/QtTestApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmora {
namespace {

using test::CanBecomeOtherUser;
using test::kOtherUser;
using test::RunAsOtherUser;
using test::RunInChild;

// Plain system calls, so that a child process can use them too.
int ConnectTo(const QString& socket) { return test::ConnectTo(socket.toLocal8Bit()); }

// The other end has closed the connection.
bool Closed(int fd) {
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

// Lets the server work until `done`, at most a minute (a bound only for a
// server that never gets there, generous for a loaded machine).
template <class Done>
bool ServeUntil(Done done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

int OpenDescriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d)) ++n;
        ::closedir(d);
    }
    return n;
}

// A lower limit of open descriptors for this process while it lives.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        rlimit lower = old_;
        lower.rlim_cur = soft;
        ::setrlimit(RLIMIT_NOFILE, &lower);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &old_); }

private:
    rlimit old_{};
};

class SingleInstanceTest : public testing::Test {
protected:
    SingleInstanceTest() {
        test::QtApp();
        socket = dir.filePath(QStringLiteral("instance"));
    }
    void listen() {
        ASSERT_EQ(server.Listen(socket), InstanceServer::ListenResult::Listening);
        server.setHandler([this](const HandOverRequest& r) { received.push_back(r); });
        server.setReady();
    }
    // The second copy's side on a thread of its own, while this one serves.
    HandOverResult handOver(const HandOverRequest& request) {
        std::atomic<bool> done{false};
        HandOverResult result{};
        std::thread second([&] {
            result = HandOverToRunningCopy(socket, request);
            done = true;
        });
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        second.join();
        return result;
    }
    // The socket and its folder open to every user, so that nothing but the
    // peer check stands between another user and the server.
    void openToOthers() {
        ::chmod(dir.path().toLocal8Bit().constData(), 0711);
        ::chmod(socket.toLocal8Bit().constData(), 0666);
    }
    QTemporaryDir dir;
    QString socket;
    std::unique_ptr<InstanceServer> ownServer = std::make_unique<InstanceServer>(limits());
    static InstanceServer::Limits limits() {
        InstanceServer::Limits l;
        l.frameTime = std::chrono::milliseconds(50);
        l.maxSending = 4;
        return l;
    }
    InstanceServer& server = *ownServer;
    std::vector<HandOverRequest> received;
};

TEST_F(SingleInstanceTest, SecondCopyHandsOverItsPathsWhole) {
    listen();
    EXPECT_EQ(QFileInfo(socket).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                                 QFile::WriteOther),
              QFile::Permissions());
    HandOverRequest r;
    r.paths = {QStringLiteral("/music/a b.mid"), QStringLiteral("/music/曲.rcp")};
    EXPECT_EQ(handOver(r), HandOverResult::Delivered);
    HandOverRequest quit;
    quit.kind = HandOverRequest::Quit;
    EXPECT_EQ(handOver(quit), HandOverResult::Delivered);
    EXPECT_EQ(handOver(HandOverRequest{}), HandOverResult::Delivered);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].kind, HandOverRequest::Open);
    EXPECT_EQ(received[0].paths, r.paths);
    EXPECT_EQ(received[1].kind, HandOverRequest::Quit);
    EXPECT_TRUE(received[2].paths.isEmpty());
}

TEST_F(SingleInstanceTest, PathsWaitUntilTheProgramHasStartedAndAQuitDoesNot) {
    ASSERT_EQ(server.Listen(socket), InstanceServer::ListenResult::Listening);
    server.setHandler([this](const HandOverRequest& r) { received.push_back(r); });
    std::atomic<bool> done{false};
    HandOverRequest paths;
    paths.paths = {QStringLiteral("/a.mid")};
    std::thread second([&] {
        HandOverToRunningCopy(socket, paths);
        done = true;
    });
    // The quit is carried out before the paths that came first.
    HandOverRequest quit;
    quit.kind = HandOverRequest::Quit;
    EXPECT_EQ(handOver(quit), HandOverResult::Delivered);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].kind, HandOverRequest::Quit);
    EXPECT_FALSE(done);
    server.setReady();
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    second.join();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].paths, paths.paths);
}

TEST_F(SingleInstanceTest, PathsWaitWhileABoxIsOpen) {
    bool boxOpen = true;
    server.setBusyCheck([&] { return boxOpen; });
    listen();
    std::atomic<bool> done{false};
    std::thread second([&] {
        HandOverToRunningCopy(socket, HandOverRequest{});
        done = true;
    });
    for (int i = 0; i < 20 && received.empty(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(received.empty());
    boxOpen = false;
    server.setReady();  // what the retry does once the box has gone
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    second.join();
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(SingleInstanceTest, StaleSocketIsClearedAndTheNewStartBecomesTheFirstCopy) {
    // What a crashed copy leaves: the socket file with nobody listening.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = socket.toLocal8Bit();
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
    ASSERT_TRUE(QFileInfo::exists(socket));

    EXPECT_EQ(HandOverToRunningCopy(socket, HandOverRequest{}), HandOverResult::NoRunningCopy);
    listen();
    EXPECT_EQ(handOver(HandOverRequest{}), HandOverResult::Delivered);

    // A live copy is not taken for a stale one.
    InstanceServer another;
    EXPECT_EQ(another.Listen(socket), InstanceServer::ListenResult::OtherCopyRuns);
    EXPECT_EQ(handOver(HandOverRequest{}), HandOverResult::Delivered);
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(SingleInstanceTest, NoSocketMeansNoRunningCopy) {
    EXPECT_EQ(HandOverToRunningCopy(socket, HandOverRequest{}), HandOverResult::NoRunningCopy);
    EXPECT_EQ(HandOverToRunningCopy(QString(), HandOverRequest{}), HandOverResult::NoRunningCopy);
    EXPECT_EQ(HandOverToRunningCopy(QString(200, QLatin1Char('x')), HandOverRequest{}), HandOverResult::NoRunningCopy);
}

TEST(HandOverFrame, MalformedPayloadsAreRefused) {
    HandOverRequest r;
    r.paths = {QStringLiteral("/a.mid")};
    const QByteArray good = EncodeHandOver(r).mid(4);
    HandOverRequest out;
    EXPECT_TRUE(DecodeHandOver(good, out));
    QByteArray badMagic = good;
    badMagic[0] = 'X';
    QByteArray badKind = good;
    badKind[4] = 9;
    // A list that claims four thousand million paths in a few bytes.
    QByteArray hugeCount = good.left(5);
    hugeCount += QByteArray("\xff\xff\xff\xfe", 4);
    // One path of two million characters, longer than any the system opens.
    HandOverRequest longPath;
    longPath.paths = {QString(2'000'000, QLatin1Char('a'))};
    const QByteArray tooLong = EncodeHandOver(longPath).mid(4);
    longPath.paths = {QString(kMaxHandOverPath, QLatin1Char('a'))};
    EXPECT_TRUE(DecodeHandOver(EncodeHandOver(longPath).mid(4), out));
    const QByteArray cases[] = {QByteArray(), good.left(5),   good.left(good.size() - 1), good + "x",
                                badMagic,     badKind,        hugeCount,                  tooLong};
    for (const QByteArray& c : cases) EXPECT_FALSE(DecodeHandOver(c, out)) << c.left(64).toHex().constData();
}

TEST_F(SingleInstanceTest, TheProgramStartedSecondHandsOverAndEnds) {
    listen();
    auto run = [&](const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_INSTANCE_SOCKET"), socket);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(VELMORA_PROGRAM), args);
        EXPECT_TRUE(p.waitForStarted());
        while (p.state() != QProcess::NotRunning) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            p.waitForFinished(5);
        }
        return p.exitCode();
    };
    // A relative path reaches the first copy whole, as a full path.
    EXPECT_EQ(run({QStringLiteral("my song.mid"), QStringLiteral("/b.mid")}), 0);
    EXPECT_EQ(run({QStringLiteral("--quit")}), 0);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].paths, (QStringList{dir.filePath(QStringLiteral("my song.mid")), QStringLiteral("/b.mid")}));
    EXPECT_EQ(received[1].kind, HandOverRequest::Quit);

    // --quit with no copy running says so and fails.
    ownServer.reset();
    EXPECT_EQ(run({QStringLiteral("--quit")}), 1);
}


TEST_F(SingleInstanceTest, IdleConnectionsAreClosedAndNeverCrowdOutAHandOver) {
    listen();
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) idle.push_back(ConnectTo(socket));
    ASSERT_EQ(std::count(idle.begin(), idle.end(), -1), 0);
    ASSERT_EQ(::send(idle.back(), "\0\0", 2, MSG_NOSIGNAL), 2);  // half a frame is no frame either
    // The newest few are kept, the others closed at once; a hand-over gets through.
    EXPECT_TRUE(ServeUntil([&] { return std::count_if(idle.begin(), idle.end(), Closed) >= 36; }));
    HandOverRequest r;
    r.paths = {QStringLiteral("/a.mid")};
    EXPECT_EQ(handOver(r), HandOverResult::Delivered);
    // And the last ones go when their time is up.
    EXPECT_TRUE(ServeUntil([&] { return std::all_of(idle.begin(), idle.end(), Closed); }));
    for (const int fd : idle) ::close(fd);
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(SingleInstanceTest, AConnectionWithNoDescriptorLeftIsRefusedAndTheServerStays) {
    listen();
    int client = -1;
    {
        // Every descriptor but one taken; the client takes the last, so the
        // server has none for it.
        const DescriptorLimit limit(static_cast<rlim_t>(OpenDescriptors() + 16));
        std::vector<int> fill;
        for (int fd; (fd = ::dup(0)) >= 0;) fill.push_back(fd);
        ::close(fill.back());
        fill.pop_back();
        client = ConnectTo(socket);
        ASSERT_GE(client, 0);
        EXPECT_TRUE(ServeUntil([&] { return Closed(client); }));
        for (const int fd : fill) ::close(fd);
    }
    ::close(client);
    EXPECT_TRUE(QFileInfo::exists(socket));
    EXPECT_EQ(handOver(HandOverRequest{}), HandOverResult::Delivered);
}

// A child process floods the socket with connections that send nothing,
// while this process has few descriptors to spare; a hand-over still gets
// through.
class SocketFlood : public SingleInstanceTest, public testing::WithParamInterface<bool> {};

TEST_P(SocketFlood, LeavesRoomForAHandOver) {
    const bool otherUser = GetParam();
    if (otherUser && !CanBecomeOtherUser()) GTEST_SKIP() << "needs root to connect as another user";
    listen();
    if (otherUser) openToOthers();
    int ready[2];
    int hold[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
    constexpr int kConnections = 300;
    std::optional<DescriptorLimit> limit;
    std::optional<HandOverResult> result;
    const std::optional<int> child = RunInChild(
        otherUser,
        [&] {
            ::close(hold[1]);  // so that this process's end is the only writer
            int connected = 0;
            for (int i = 0; i < kConnections; ++i) connected += ConnectTo(socket) >= 0;
            [[maybe_unused]] const ssize_t w = ::write(ready[1], "r", 1);
            char byte;
            [[maybe_unused]] const ssize_t r = ::read(hold[0], &byte, 1);  // until this process is done
            return connected == kConnections ? 0 : 1;
        },
        [&] {
            if (!limit) limit.emplace(static_cast<rlim_t>(OpenDescriptors() + 64));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!result && Readable(ready[0])) {
                result = handOver(HandOverRequest{});
                ::close(hold[1]);
            }
        });
    limit.reset();
    EXPECT_EQ(child, 0);
    EXPECT_EQ(result, HandOverResult::Delivered);
    EXPECT_EQ(received.size(), 1u);
    for (const int fd : {ready[0], ready[1], hold[0]}) ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(ByUser, SocketFlood, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "AnotherUser" : "SameUser";
                         });

TEST_F(SingleInstanceTest, NeitherSideTalksToAnotherUser) {
    if (!CanBecomeOtherUser()) GTEST_SKIP() << "needs root to connect as another user";
    // Another user's request, with nothing but the peer check in its way.
    listen();
    openToOthers();
    HandOverRequest quit;
    quit.kind = HandOverRequest::Quit;
    const QByteArray frame = EncodeHandOver(quit);
    const std::optional<int> asked = RunAsOtherUser(
        [&] {
            const int fd = ConnectTo(socket);
            if (fd < 0) return 2;
            if (::send(fd, frame.constData(), static_cast<size_t>(frame.size()), MSG_NOSIGNAL) != frame.size()) return 3;
            char answer;
            return ::recv(fd, &answer, 1, 0) == 1 ? 1 : 0;
        },
        [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(received.empty());

    // A server of another user is not given our paths.
    const QString theirs = dir.filePath(QStringLiteral("theirs"));
    ASSERT_TRUE(QDir().mkdir(theirs));
    ASSERT_EQ(::chown(theirs.toLocal8Bit().constData(), kOtherUser, kOtherUser), 0);
    const QString theirSocket = theirs + QStringLiteral("/instance");
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    std::optional<HandOverResult> result;
    const std::optional<int> heard = RunAsOtherUser(
        [&] {
            const QByteArray path = theirSocket.toLocal8Bit();
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) return 2;
            [[maybe_unused]] const ssize_t w = ::write(ready[1], "r", 1);
            const int c = ::accept(fd, nullptr, nullptr);
            char buf[64];
            ssize_t total = 0;
            for (ssize_t n; (n = ::read(c, buf, sizeof buf)) > 0;) total += n;
            return total == 0 ? 0 : 1;
        },
        [&] {
            if (!result && Readable(ready[0])) {
                HandOverRequest r;
                r.paths = {QStringLiteral("/private/song.mid")};
                result = HandOverToRunningCopy(theirSocket, r);
            }
        });
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(result, HandOverResult::Failed);
    ::close(ready[0]);
    ::close(ready[1]);
}

// A request that shows a box: the complete exit asked for meanwhile is
// carried out (and answered) while the box is open, not after it.
TEST_F(SingleInstanceTest, AQuitIsCarriedOutWhileAnotherRequestsBoxIsOpen) {
    ASSERT_EQ(server.Listen(socket), InstanceServer::ListenResult::Listening);
    HandOverRequest quit;
    quit.kind = HandOverRequest::Quit;
    std::atomic<bool> quitAnswered{false};
    bool answeredWhileBoxOpen = false;
    std::thread quitter;
    server.setHandler([&](const HandOverRequest& r) {
        received.push_back(r);
        if (r.kind == HandOverRequest::Quit) return;
        quitter = std::thread([&] {
            HandOverToRunningCopy(socket, quit);
            quitAnswered = true;
        });
        // The box: its own event loop, until the quit is answered or a bound passes.
        ServeUntil([&] { return quitAnswered.load(); });
        answeredWhileBoxOpen = quitAnswered;
    });
    server.setReady();
    HandOverRequest open;
    open.paths = {QStringLiteral("/missing.mid")};
    EXPECT_EQ(handOver(open), HandOverResult::Delivered);
    if (quitter.joinable()) quitter.join();
    EXPECT_TRUE(answeredWhileBoxOpen);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].kind, HandOverRequest::Quit);
}

}  // namespace
}  // namespace velmora
