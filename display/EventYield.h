#pragma once
// "Let pending window events run" inside a long drawing step, so that input
// and the other display timers are served. Tests and the benchmark replace it.
//
// UI thread only.

#include <functional>

namespace velmora {

using EventYield = std::function<void()>;

// Runs the pending events of the UI thread's event loop, at most once per
// millisecond: a pass yields after every changed key, and polling the window
// system a few hundred times per pass cost more than the drawing itself,
// while a millisecond is far below what a user notices.
void YieldToEventLoop();

}  // namespace velmora
