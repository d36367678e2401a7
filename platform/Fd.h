#pragma once
// A file descriptor with one owner, closed when the owner goes, and the loop
// that writes all of a buffer. Header only, for the plugins too. Any thread.

#include <cerrno>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace velmora {

class Fd {
public:
    explicit Fd(int fd = -1) noexcept : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    int release() noexcept { return std::exchange(fd_, -1); }
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes now and says whether the close went well: a file system may
    // report a failed write only here.
    bool close() noexcept { return ::close(release()) == 0; }

private:
    int fd_;
};

// Writes every byte, going on after interruptions and short writes. On a
// socket whose peer has gone this gives false instead of raising SIGPIPE.
inline bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    bool socket = true;
    while (!bytes.empty()) {
        ssize_t n;
        if (socket) {
            n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == ENOTSOCK) {
                socket = false;
                continue;
            }
        } else {
            n = ::write(fd, bytes.data(), bytes.size());
        }
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return true;
}

inline bool WriteAll(int fd, std::string_view text) {
    return WriteAll(fd, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace velmora
