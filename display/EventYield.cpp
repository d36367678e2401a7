#include "display/EventYield.h"

#include <QCoreApplication>

#include <chrono>

namespace velmora {

void YieldToEventLoop() {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point last{};
    const Clock::time_point now = Clock::now();
    if (now - last < std::chrono::milliseconds(1)) return;
    QCoreApplication::processEvents();
    last = Clock::now();
}

}  // namespace velmora
