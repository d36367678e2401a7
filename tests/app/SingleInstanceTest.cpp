// One running copy: the hand-over on a private socket, a stale socket left
// by a crashed copy, and the real program as the second copy.

#include "app/SingleInstance.h"

#include "tests/support/QtTestApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmora {
namespace {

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
    QTemporaryDir dir;
    QString socket;
    std::unique_ptr<InstanceServer> ownServer = std::make_unique<InstanceServer>();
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
    const QByteArray cases[] = {QByteArray(), good.left(5),   good.left(good.size() - 1), good + "x",
                                badMagic,     badKind,        hugeCount};
    for (const QByteArray& c : cases) EXPECT_FALSE(DecodeHandOver(c, out)) << c.toHex().constData();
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

}  // namespace
}  // namespace velmora
