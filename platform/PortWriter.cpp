#include "platform/PortWriter.h"

#include <cerrno>
#include <system_error>

#include <sys/eventfd.h>
#include <unistd.h>

namespace velmora {

bool PortWriter::start(Deliver deliver, std::function<void()> onWake, std::vector<pollfd> outputFds) {
    if (thread_.joinable() || !deliver) return false;
    deliver_ = std::move(deliver);
    onWake_ = std::move(onWake);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) return false;
    std::vector<pollfd> fds;
    fds.push_back({wakeFd_, POLLIN, 0});
    fds.insert(fds.end(), outputFds.begin(), outputFds.end());
    try {
        thread_ = std::thread([this, fds = std::move(fds)]() mutable { run(std::move(fds)); });
    } catch (const std::system_error&) {
        close(wakeFd_);
        wakeFd_ = -1;
        return false;
    }
    return true;
}

void PortWriter::stop() {
    if (thread_.joinable()) {
        stop_.store(true, std::memory_order_release);
        wake();
        thread_.join();
    }
    if (wakeFd_ >= 0) close(wakeFd_);
    wakeFd_ = -1;
}

bool PortWriter::push(MidiMessageKind kind, std::span<const uint8_t> bytes) {
    if (!queue_.push(kind, bytes)) return false;
    wake();
    return true;
}

void PortWriter::wake() {
    if (wakeFd_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t r = ::write(wakeFd_, &one, sizeof one);
}

void PortWriter::run(std::vector<pollfd> fds) {
    const auto deliverAll = [this] {
        if (onWake_) onWake_();
        queue_.drain([this](MidiMessageKind kind, std::span<const uint8_t> bytes) { deliver_(kind, bytes); });
    };
    while (!stop_.load(std::memory_order_acquire)) {
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        uint64_t count = 0;
        [[maybe_unused]] ssize_t r = ::read(wakeFd_, &count, sizeof count);
        deliverAll();
    }
    // What was pushed between the last wake-up and the stop.
    deliverAll();
}

}  // namespace velmora
