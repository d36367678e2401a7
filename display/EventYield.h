#pragma once
// "Let pending window events run" inside a long drawing step, so that input
// and the other display timers are served. Tests and the benchmark replace it.
//
// UI thread only.

#include <functional>

namespace velmora {

using EventYield = std::function<void()>;

// Runs the pending events of the UI thread's event loop once.
void YieldToEventLoop();

}  // namespace velmora
