#pragma once
// The length of a short MIDI message, decided by its status byte.

#include <cstdint>

namespace velmora {

// 1 to 3 bytes; 0 for a data byte and for the system exclusive bytes F0 and
// F7, which travel as long messages.
constexpr int ShortMessageLength(uint8_t status) {
    if (status < 0x80) return 0;
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 2;
    case 0xF0:
        if (status == 0xF0 || status == 0xF7) return 0;
        if (status == 0xF1 || status == 0xF3) return 2;
        if (status == 0xF2) return 3;
        return 1;
    default: return 3;
    }
}

}  // namespace velmora
