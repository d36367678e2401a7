#include "platform/PortNoticeRelay.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace velmora {

namespace {
// Delivery order within one wake-up: the order a port's life produces them.
constexpr PortNotice kOrder[] = {PortNotice::Opened, PortNotice::LongDone, PortNotice::Lost};

// UI thread only: the relays that deliver through the event loop, and what
// closed relays left to deliver (delivered by the event loop or by
// DeliverRaised, whichever comes first).
std::vector<PortNoticeRelay*>& LiveRelays() {
    static std::vector<PortNoticeRelay*> relays;
    return relays;
}
using Leftover = std::pair<std::function<void(PortNotice)>, std::vector<PortNotice>>;
std::vector<Leftover>& Leftovers() {
    static std::vector<Leftover> left;
    return left;
}
bool DeliverLeftovers() {
    std::vector<Leftover> left;
    left.swap(Leftovers());
    for (auto& [notice, kinds] : left)
        for (PortNotice kind : kinds) notice(kind);
    return !left.empty();
}
}  // namespace

PortNoticeRelay::PortNoticeRelay(std::function<void(PortNotice)> notice) : notice_(std::move(notice)) {
    if (!QCoreApplication::instance()) return;
    eventFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (eventFd_ < 0) return;  // deliver at once rather than never
    LiveRelays().push_back(this);
    notifier_ = std::make_unique<QSocketNotifier>(eventFd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t r = read(eventFd_, &count, sizeof count);
        deliverPending();
    });
}

PortNoticeRelay::~PortNoticeRelay() {
    if (eventFd_ < 0) {
        if (notice_) notice_(PortNotice::Closed);
        return;
    }
    auto& live = LiveRelays();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    notifier_.reset();
    close(eventFd_);
    // Whatever was raised but not yet delivered goes out before Closed, on
    // the event loop like the rest.
    std::vector<PortNotice> tail;
    for (PortNotice kind : kOrder) {
        for (uint32_t n = pending_[static_cast<int>(kind)].exchange(0); n > 0; --n) tail.push_back(kind);
    }
    tail.push_back(PortNotice::Closed);
    if (notice_) {
        Leftovers().emplace_back(notice_, std::move(tail));
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { DeliverLeftovers(); }, Qt::QueuedConnection);
    }
}

bool PortNoticeRelay::DeliverRaised(int timeoutMs) {
    bool delivered = DeliverLeftovers();
    std::vector<pollfd> fds;
    for (PortNoticeRelay* r : LiveRelays()) fds.push_back({r->eventFd_, POLLIN, 0});
    if (!delivered && !fds.empty()) poll(fds.data(), fds.size(), std::max(0, timeoutMs));
    // A notice may close nothing here, but a callback may destroy a relay:
    // go through a copy, checking each is still alive.
    const std::vector<PortNoticeRelay*> relays = LiveRelays();
    for (PortNoticeRelay* r : relays) {
        const auto& live = LiveRelays();
        if (std::find(live.begin(), live.end(), r) == live.end()) continue;
        uint64_t count = 0;
        [[maybe_unused]] ssize_t n = read(r->eventFd_, &count, sizeof count);
        delivered = r->deliverPending() || delivered;
    }
    return delivered;
}

void PortNoticeRelay::raise(PortNotice kind) noexcept {
    if (eventFd_ < 0) {
        if (notice_) notice_(kind);
        return;
    }
    pending_[static_cast<int>(kind)].fetch_add(1, std::memory_order_release);
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t r = write(eventFd_, &one, sizeof one);
}

bool PortNoticeRelay::deliverPending() {
    bool any = false;
    for (PortNotice kind : kOrder) {
        for (uint32_t n = pending_[static_cast<int>(kind)].exchange(0, std::memory_order_acquire); n > 0; --n) {
            if (notice_) notice_(kind);
            any = true;
        }
    }
    return any;
}

}  // namespace velmora
