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

#include <deque>
#include <functional>

class QLocalServer;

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

class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    enum class ListenResult { Listening, OtherCopyRuns, Failed };
    // Listens on `socketPath`. A socket nobody answers on is stale and is
    // removed first; OtherCopyRuns when a copy does answer there.
    ListenResult Listen(const QString& socketPath);
    QString socketPath() const;

    // Connections wait until the handler is set (the program has started);
    // requests are then carried out one after the other, each answered when
    // its handler has returned.
    // Until setReady(), only quit requests are carried out; the others wait.
    void setHandler(std::function<void(const HandOverRequest&)> handler);
    void setReady();
    // While `busy` says so (a message box of the program waits for the
    // user), paths wait too, so that no opening starts inside another.
    void setBusyCheck(std::function<bool()> busy) { busy_ = std::move(busy); }

private:
    void takeConnections();
    void readFrom(QLocalSocket* socket);
    void serveNext();

    QLocalServer* server_ = nullptr;
    std::function<void(const HandOverRequest&)> handler_;
    struct Pending {
        QPointer<QLocalSocket> socket;  // gone when the sender hung up meanwhile
        HandOverRequest request;
    };
    std::deque<Pending> queue_;
    bool serving_ = false;
    bool ready_ = false;
    std::function<bool()> busy_;
    bool retryPending_ = false;
};

}  // namespace velmora
