#pragma once
// Arrangement files: small text files the user writes that remap the
// instruments of every song and can silence four kinds of controller
// traffic. The program only reads them.
//
//   [VELMORA ARRANGE FILE], Piano only
//   [INST ELSE], 1
//   [OPTION], MOD=0
//
// A file is a sequence of items, each ending at a comma or a line end;
// blanks around an unquoted item are dropped, a quoted item runs to the
// next double quote and may hold commas. Item 1 is the header (any letter
// case), item 2 the name, then the sections "[OPTION]" (MOD, PIT, EXP or
// "BS " followed by anything ending in 0 switches that traffic off),
// "[INST ELSE]" (the one item after it: THRU or the program every program
// becomes) and "[INST]" (pairs source:target, programs counted from 1;
// numbers read as LeadingNumber reads them). A
// section's entries run to the next item that begins with "["; when a
// section comes twice, the later one counts.
//
// The reader is a pure function of the bytes and needs no Qt (the fuzz build
// links it alone); any thread.

#include "playback/LiveControls.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

inline constexpr std::string_view kArrangeHeader = "[VELMORA ARRANGE FILE]";
inline constexpr int kMaxArrangeItems = 999;        // items read after the name
inline constexpr int kMaxArrangeSectionEntries = 99;
// Only the start of a file is read: far more than 999 items of any sensible length.
inline constexpr size_t kMaxArrangeFileBytes = 1u << 20;

struct ArrangeSet {
    std::string path;          // Path: the file it was read from
    int16_t expSwitch = -1;    // ExpSwitch: -1 controller 11 is sent, 0 dropped
    int16_t pitSwitch = -1;    // PitSwitch: pitch bend
    int16_t modSwitch = -1;    // ModSwitch: controller 1
    int16_t bsSwitch = -1;     // BsSwitch: controllers 0 and 32
    // ProgramMap: entry p (1..128) is the program that replaces p, both
    // counted from 1; entry 0 unused. Every entry lies in 1..128: a target
    // outside that range leaves its program unmapped.
    std::array<uint8_t, 129> programMap{};
    std::string name;          // Name (UTF-8): the menu caption

    ArrangeSet();
};

// The items of an arrangement text (at most `limit`), as the reader sees them.
std::vector<std::string> SplitArrangeItems(std::string_view text, size_t limit);

// One arrangement from a file's bytes; nothing when the first item is not
// the header. `path` is recorded as it is.
std::optional<ArrangeSet> ReadArrangement(std::span<const uint8_t> bytes, std::string path = {});

// The arrangement files of the given folders: the regular files whose names
// end in ".arr" (any case), each folder's in name order, the folders in the
// order given. A missing folder has none.
std::vector<std::string> ListArrangementFiles(const std::vector<std::string>& folders);

// Every arrangement of those files, at most kMaxArrangements; a file that
// cannot be read or lacks the header is skipped.
std::vector<ArrangeSet> ReadArrangementFiles(const std::vector<std::string>& folders);

// The filters the dispatcher reads, from one arrangement (not while it is
// the selected one: the sequencer thread may read the selected filter).
void StoreArrangeFilter(const ArrangeSet& set, ArrangeFilter& filter);

}  // namespace velmora
