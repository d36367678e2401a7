#include "platform/ThreadRole.h"

namespace velmora {

namespace {
thread_local bool tNeverWaits = false;
}  // namespace

void MarkThreadNeverWaits() { tNeverWaits = true; }
bool ThreadMayWait() { return !tNeverWaits; }

}  // namespace velmora
