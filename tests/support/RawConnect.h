#pragma once
// A connection to a local socket by plain system calls, so that a child
// process of a test (or a flood of them) can make one without Qt.

#include <QByteArray>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmora::test {

// The connected descriptor, or -1.
inline int ConnectTo(const QByteArray& path) {
    sockaddr_un addr{};
    if (static_cast<size_t>(path.size()) >= sizeof addr.sun_path) return -1;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

}  // namespace velmora::test
