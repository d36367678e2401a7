#include "platform/PortNoticeRelay.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <vector>

namespace velmora {

namespace {
// Delivery order within one wake-up: the order a port's life produces them.
constexpr PortNotice kOrder[] = {PortNotice::Opened, PortNotice::LongDone, PortNotice::Lost};
}  // namespace

PortNoticeRelay::PortNoticeRelay(std::function<void(PortNotice)> notice) : notice_(std::move(notice)) {
    if (!QCoreApplication::instance()) return;
    eventFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (eventFd_ < 0) return;  // deliver at once rather than never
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
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [notice = notice_, tail] {
                for (PortNotice kind : tail) notice(kind);
            },
            Qt::QueuedConnection);
    }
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

void PortNoticeRelay::deliverPending() {
    for (PortNotice kind : kOrder) {
        for (uint32_t n = pending_[static_cast<int>(kind)].exchange(0, std::memory_order_acquire); n > 0; --n) {
            if (notice_) notice_(kind);
        }
    }
}

}  // namespace velmora
