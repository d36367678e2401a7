#include "app/SingleInstance.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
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

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    // The socket file is for this user only; the peer check below covers
    // what file modes cannot (a connection made before the mode was set).
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::takeConnections);
}

InstanceServer::~InstanceServer() {
    // Closing removes the socket file, so the next start does not meet a stale one.
    server_->close();
}

InstanceServer::ListenResult InstanceServer::Listen(const QString& socketPath) {
    const QByteArray path = socketPath.toLocal8Bit();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof addr.sun_path) return ListenResult::Failed;
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    // Two starts at the same moment: one after the other decides here, so
    // the second finds the first listening.
    Fd lock(open((path + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() >= 0) flock(lock.get(), LOCK_EX);
    // The server makes its socket aside and renames it into place, which
    // would take the name from a live copy: a copy that answers keeps it,
    // a socket nobody answers on is stale and goes.
    {
        Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.get() >= 0 && ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
            return ListenResult::OtherCopyRuns;
    }
    QLocalServer::removeServer(socketPath);
    return server_->listen(socketPath) ? ListenResult::Listening : ListenResult::Failed;
}

QString InstanceServer::socketPath() const { return server_->fullServerName(); }

void InstanceServer::setHandler(std::function<void(const HandOverRequest&)> handler) {
    handler_ = std::move(handler);
    takeConnections();
}

void InstanceServer::setReady() {
    ready_ = true;
    serveNext();
}

void InstanceServer::takeConnections() {
    if (!handler_) return;
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (PeerUser(static_cast<int>(socket->socketDescriptor())) != static_cast<long>(getuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        readFrom(socket);
    }
}

void InstanceServer::readFrom(QLocalSocket* socket) {
    if (socket->property("velmoraRead").toBool()) return;
    const qint64 available = socket->bytesAvailable();
    if (available < 4) return;
    QByteArray head = socket->peek(4);
    quint32 size = 0;
    QDataStream(head) >> size;
    if (size > kMaxHandOverPayload) {
        socket->abort();
        return;
    }
    if (available < 4 + static_cast<qint64>(size)) return;
    socket->read(4);
    const QByteArray payload = socket->read(size);
    socket->setProperty("velmoraRead", true);
    HandOverRequest request;
    if (!DecodeHandOver(payload, request)) {
        socket->abort();
        return;
    }
    queue_.push_back({socket, request});
    serveNext();
}

void InstanceServer::serveNext() {
    // The handler lets window messages run (a play request waits for the
    // port), so a second request may arrive inside it: it waits its turn.
    if (serving_) return;
    serving_ = true;
    for (;;) {
        const bool openNow = ready_ && !(busy_ && busy_());
        auto next = std::find_if(queue_.begin(), queue_.end(), [openNow](const Pending& p) {
            return openNow || p.request.kind == HandOverRequest::Quit;
        });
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
        Pending p = *next;
        queue_.erase(next);
        if (handler_) handler_(p.request);
        if (p.socket && p.socket->state() == QLocalSocket::ConnectedState) {
            p.socket->write(&kDone, 1);
            p.socket->flush();
            p.socket->disconnectFromServer();
        }
    }
    serving_ = false;
}

}  // namespace velmora
