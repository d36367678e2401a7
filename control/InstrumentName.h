#pragma once
// General MIDI instrument names, as the channel strips and the instrument
// pop-up show them: "41:Violin" for program 40.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

inline constexpr int kGmPrograms = 128;

// The name part of program 0..127 (no number); empty outside that range.
std::string_view GmInstrumentName(int32_t program);

// The decimal program + 1, a colon and the name: InstrumentName(0) is
// "1:A.Grand Piano"; a program outside 0..127 gives the number and the colon
// only (InstrumentName(128) is "129:"). Any thread; allocates.
std::string InstrumentName(int32_t program);

// One family sub-menu of the instrument pop-up: eight programs from `first`.
struct InstrumentFamily {
    std::string_view menuName;  // the sub-menu's object name ("Piano")
    std::string_view itemName;  // its item array ("PianoInst")
    std::string_view caption;   // UTF-8 ("ピアノ")
    int firstProgram;
};

inline constexpr int kInstrumentFamilies = 16;
inline constexpr int kFamilyPrograms = 8;

extern const std::array<InstrumentFamily, kInstrumentFamilies> kInstrumentFamilyTable;

}  // namespace velmora
