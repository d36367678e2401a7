#pragma once
// The settings the engine reads, as a plain struct with the defaults of a
// first run. The settings layer converts them to and from the stored form;
// the engine never sees QSettings.

#include <cstdint>

namespace velmora {

struct EngineSettings {
    int32_t mTimerMs = 5;                 // MTimerMs: period of the sequencer timer
    int32_t repeatMode = 0;               // RepeatMode: 0 all songs, 1 single song, 2 random
    int16_t easyDeltaTime = -1;           // EasyDeltaTime: -1 the position is the tick of the last event sent
    int16_t sendBankSelectSetting = -1;   // SendBankSelectSetting: -1 controllers 0 and 32 are sent
    int16_t sendSysEXSetting = -1;        // SendSysEXSetting: -1 song system exclusive is handled
};

}  // namespace velmora
