#pragma once
// One running copy per user. The first copy listens on a local socket in the
// user's private folder (mode 0600, and every peer's user is checked); a
// second start connects, sends its request and waits until the first copy
// has carried it out (for paths: the first song has started), then ends.
//
// A request travels as one frame: a 32-bit big-endian length, then a
// QDataStream of the kind and the paths (each path a length-prefixed string,
// never joined with blanks).
//
// The sending side is plain POSIX and needs no QApplication, so a second
// start hands over before it opens a display, and `velmora --quit` works
// without one. The receiving side is UI thread only.

#include "app/HandOverFrame.h"

#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <functional>

#include <sys/types.h>

class QSocketNotifier;

namespace velmora {

// The socket of this user's running copy: $VELMORA_INSTANCE_SOCKET when set
// (tests and benchmarks use a private one), else "instance" in the work folder.
// Empty when there is no private folder to put it in.
QString InstanceSocketPath();

enum class HandOverResult {
    NoRunningCopy,  // nobody listens (no socket, or a stale one left by a crashed copy)
    Delivered,      // the running copy has carried the request out
    Failed,         // a copy answered but the exchange broke off, or it is another user's
};

// Sends `request` to the copy listening on `socketPath` and waits, without a
// time limit, for its answer.
HandOverResult HandOverToRunningCopy(const QString& socketPath, const HandOverRequest& request);

// A request read from a connection, waiting for its turn.
struct PendingRequest {
    QPointer<QLocalSocket> socket;  // gone when the sender hung up meanwhile
    HandOverRequest request;
};

class InstanceServer : public QObject {
    Q_OBJECT
public:
    // What a connection may take. A second start sends its frame at once,
    // so a connection that has not sent one within `frameTime` is idle and
    // is closed; of the connections still sending, at most `maxSending` are
    // kept (a new one closes the oldest), and at most `maxQueued` requests
    // wait for their turn, so that no number of connections can use up the
    // program's descriptors.
    struct Limits {
        std::chrono::milliseconds frameTime{2000};
        size_t maxSending = 8;
        size_t maxQueued = 64;
    };

    explicit InstanceServer(QObject* parent = nullptr) : InstanceServer(Limits{}, parent) {}
    explicit InstanceServer(Limits limits, QObject* parent = nullptr);
    ~InstanceServer() override;

    enum class ListenResult { Listening, OtherCopyRuns, Failed };
    // Listens on `socketPath`. A socket nobody answers on is stale and is
    // removed first; OtherCopyRuns when a copy does answer there. Once
    // listening, the server stays until it is destroyed: a connection that
    // cannot be taken (no descriptor left) is refused, never the server.
    ListenResult Listen(const QString& socketPath);
    QString socketPath() const { return socketPath_; }

    // Requests are carried out one after the other once the handler is
    // set, each answered when its handler has returned.
    // Until setReady(), only quit requests are carried out; the others wait.
    void setHandler(std::function<void(const HandOverRequest&)> handler);
    void setReady();
    // While `busy` says so (a message box of the program waits for the
    // user), paths wait too, so that no opening starts inside another. A
    // quit never waits: it is carried out even while another request's
    // handler shows a box, and ends the program from there.
    void setBusyCheck(std::function<bool()> busy) { busy_ = std::move(busy); }

private:
    void takeConnections();
    void pauseTaking();
    void adopt(int fd);
    void drop(QLocalSocket* socket);
    void readFrom(QLocalSocket* socket);
    void serveNext();
    void serve(std::deque<PendingRequest>::iterator next);

    Limits limits_;
    QString socketPath_;
    int listenFd_ = -1;
    dev_t socketDev_ = 0;  // our socket file, removed at the end only while it is still ours
    ino_t socketIno_ = 0;
    int spareFd_ = -1;     // given up for a moment to refuse a connection when no descriptor is left
    QSocketNotifier* notifier_ = nullptr;
    std::deque<QPointer<QLocalSocket>> sending_;  // oldest first
    std::function<void(const HandOverRequest&)> handler_;
    std::deque<PendingRequest> queue_;
    bool serving_ = false;
    bool ready_ = false;
    std::function<bool()> busy_;
    bool retryPending_ = false;
};

}  // namespace velmora
