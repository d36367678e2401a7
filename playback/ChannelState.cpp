#include "playback/ChannelState.h"

namespace velmora {

ChannelState::ChannelState() {
    for (int c = 1; c <= kChannels; ++c) {
        partEnabled[c].store(-1, std::memory_order_relaxed);
        volumeRaw[c].store(100, std::memory_order_relaxed);
        ctl(Controller::Pan, c).store(64, std::memory_order_relaxed);
    }
}

}  // namespace velmora
