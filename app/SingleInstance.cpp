#include "app/SingleInstance.h"

#include <QDataStream>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/Fd.h"
#include "platform/WorkDir.h"

namespace velmora {

namespace {

constexpr char kDone = 1;

// The user of the process at the other end of a connected local socket; -1 when unknown.
long PeerUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
    return static_cast<long>(cred.uid);
}

}  // namespace

QString InstanceSocketPath() {
    const QString given = qEnvironmentVariable("VELMORA_INSTANCE_SOCKET");
    if (!given.isEmpty()) return given;
    const auto folder = WorkDir();
    if (!folder) return {};
    return QString::fromStdString((*folder / "instance").string());
}

HandOverResult HandOverToRunningCopy(const QString& socketPath, const HandOverRequest& request) {
    const QByteArray path = socketPath.toLocal8Bit();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof addr.sun_path) return HandOverResult::NoRunningCopy;
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));

    Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return HandOverResult::NoRunningCopy;
    int rc;
    do {
        rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    // ENOENT: no socket; ECONNREFUSED: a socket nobody listens on (stale).
    if (rc != 0) return HandOverResult::NoRunningCopy;
    // Our paths go to a copy of our own user only.
    if (PeerUser(fd.get()) != static_cast<long>(getuid())) return HandOverResult::Failed;

    const QByteArray frame = EncodeHandOver(request);
    if (!WriteAll(fd.get(), std::string_view(frame.constData(), static_cast<size_t>(frame.size())))) return HandOverResult::Failed;
    // No time limit: the running copy answers once the song has started,
    // however long a message box of its play request stays open.
    char answer = 0;
    ssize_t n;
    do {
        n = recv(fd.get(), &answer, 1, 0);
    } while (n < 0 && errno == EINTR);
    return n == 1 && answer == kDone ? HandOverResult::Delivered : HandOverResult::Failed;
}

InstanceServer::InstanceServer(Limits limits, QObject* parent) : QObject(parent), limits_(limits) {}

InstanceServer::~InstanceServer() {
    for (const QPointer<QLocalSocket>& socket : sending_)
        if (socket) socket->abort();
    if (listenFd_ < 0) return;
    delete notifier_;
    ::close(listenFd_);
    if (spareFd_ >= 0) ::close(spareFd_);
    // The socket file goes, so the next start does not meet a stale one;
    // one that a later copy has put in its place stays.
    struct stat st {};
    const QByteArray path = socketPath_.toLocal8Bit();
    if (::lstat(path.constData(), &st) == 0 && st.st_dev == socketDev_ && st.st_ino == socketIno_)
        ::unlink(path.constData());
}

InstanceServer::ListenResult InstanceServer::Listen(const QString& socketPath) {
    if (listenFd_ >= 0) return ListenResult::Failed;
    const QByteArray path = socketPath.toLocal8Bit();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof addr.sun_path) return ListenResult::Failed;
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    // Two starts at the same moment: one after the other decides here, so
    // the second finds the first listening.
    Fd lock(open((path + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() >= 0) flock(lock.get(), LOCK_EX);
    // A copy that answers keeps the name; a socket nobody answers on is
    // stale and goes. Anything else of that name is not ours to remove.
    {
        Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.get() >= 0 && ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
            return ListenResult::OtherCopyRuns;
    }
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || ::unlink(path.constData()) != 0) return ListenResult::Failed;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return ListenResult::Failed;
    // The socket file is for this user only; the peer check covers what
    // file modes cannot (a folder open to others, the moment before chmod).
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(path.constData(), 0600) != 0 ||
        ::listen(fd, SOMAXCONN) != 0 || ::lstat(path.constData(), &st) != 0) {
        ::close(fd);
        return ListenResult::Failed;
    }
    listenFd_ = fd;
    socketPath_ = socketPath;
    socketDev_ = st.st_dev;
    socketIno_ = st.st_ino;
    spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &InstanceServer::takeConnections);
    return ListenResult::Listening;
}

void InstanceServer::setHandler(std::function<void(const HandOverRequest&)> handler) {
    handler_ = std::move(handler);
    serveNext();
}

void InstanceServer::setReady() {
    ready_ = true;
    serveNext();
}

void InstanceServer::takeConnections() {
    // A few at a time, so that a flood of connections cannot keep the
    // program from its other work: the notifier calls again for the rest.
    for (int taken = 0; taken < 16; ++taken) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            adopt(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        // No descriptor left: the spare one makes room to take the
        // connection and close it at once, so that it neither waits for
        // ever nor keeps waking the program.
        if ((errno == EMFILE || errno == ENFILE) && spareFd_ >= 0) {
            ::close(spareFd_);
            const int refused = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (refused >= 0) ::close(refused);
            spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (refused >= 0) continue;
        }
        pauseTaking();
        return;
    }
}

void InstanceServer::pauseTaking() {
    // Whatever went wrong, the server stays: it looks again shortly.
    notifier_->setEnabled(false);
    QTimer::singleShot(100, this, [this] {
        notifier_->setEnabled(true);
        takeConnections();
    });
}

void InstanceServer::adopt(int fd) {
    // Our paths come from a copy of our own user only.
    if (PeerUser(fd) != static_cast<long>(getuid())) {
        ::close(fd);
        return;
    }
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd)) {
        ::close(fd);
        delete socket;
        return;
    }
    sending_.push_back(socket);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
    while (sending_.size() > limits_.maxSending) {
        const QPointer<QLocalSocket> oldest = sending_.front();
        if (!oldest) {
            sending_.pop_front();
            continue;
        }
        // A second start sends its frame right after it connects: what has
        // come meanwhile is read before the connection would go.
        oldest->waitForReadyRead(0);
        if (oldest && !sending_.empty() && sending_.front() == oldest) drop(oldest);
    }
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(limits_.frameTime, socket, [this, socket] {
        if (std::find(sending_.begin(), sending_.end(), socket) != sending_.end()) drop(socket);
    });
    readFrom(socket);
}

void InstanceServer::drop(QLocalSocket* socket) {
    sending_.erase(std::remove(sending_.begin(), sending_.end(), socket), sending_.end());
    socket->abort();
    socket->deleteLater();
}

void InstanceServer::readFrom(QLocalSocket* socket) {
    if (std::find(sending_.begin(), sending_.end(), socket) == sending_.end()) return;  // its frame was read
    const qint64 available = socket->bytesAvailable();
    if (available < 4) return;
    QByteArray head = socket->peek(4);
    quint32 size = 0;
    QDataStream(head) >> size;
    if (size > kMaxHandOverPayload) {
        drop(socket);
        return;
    }
    if (available < 4 + static_cast<qint64>(size)) return;
    socket->read(4);
    const QByteArray payload = socket->read(size);
    HandOverRequest request;
    if (!DecodeHandOver(payload, request) || queue_.size() >= limits_.maxQueued) {
        drop(socket);
        return;
    }
    sending_.erase(std::remove(sending_.begin(), sending_.end(), socket), sending_.end());
    queue_.push_back({socket, request});
    serveNext();
}

void InstanceServer::serve(std::deque<PendingRequest>::iterator next) {
    PendingRequest p = *next;
    queue_.erase(next);
    handler_(p.request);
    if (p.socket && p.socket->state() == QLocalSocket::ConnectedState) {
        p.socket->write(&kDone, 1);
        p.socket->flush();
        p.socket->disconnectFromServer();
    }
}

void InstanceServer::serveNext() {
    if (!handler_) return;
    auto isQuit = [](const PendingRequest& p) { return p.request.kind == HandOverRequest::Quit; };
    // The handler lets window messages run (a play request waits for the
    // port, a box waits for the user), so requests may arrive inside it:
    // a quit is carried out there and then, the rest wait their turn.
    if (serving_) {
        for (auto q = std::find_if(queue_.begin(), queue_.end(), isQuit); q != queue_.end();
             q = std::find_if(queue_.begin(), queue_.end(), isQuit))
            serve(q);
        return;
    }
    serving_ = true;
    for (;;) {
        const bool openNow = ready_ && !(busy_ && busy_());
        auto next = std::find_if(queue_.begin(), queue_.end(),
                                 [&](const PendingRequest& p) { return openNow || isQuit(p); });
        if (next == queue_.end()) {
            // Paths held back by a box: looked at again shortly.
            if (ready_ && !queue_.empty() && !retryPending_) {
                retryPending_ = true;
                QTimer::singleShot(50, this, [this] {
                    retryPending_ = false;
                    serveNext();
                });
            }
            break;
        }
        serve(next);
    }
    serving_ = false;
}

}  // namespace velmora
