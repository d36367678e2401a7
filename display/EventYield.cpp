#include "display/EventYield.h"

#include <QCoreApplication>

namespace velmora {

void YieldToEventLoop() { QCoreApplication::processEvents(); }

}  // namespace velmora
