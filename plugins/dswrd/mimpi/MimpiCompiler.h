#pragma once
// Turns a MIMPI WRD script (Shift-JIS text, one command or lyric line after
// another) into a flat list of actions, each with the song tick at which it
// runs. The timing follows the script's own rules: every line costs one step
// unless it ends with ';', a step is one bar or (@WMODE) a fraction of a
// quarter note, character mode spends a step per character, @WAIT and @REST
// place the cursor by bar and 48ths of a quarter note, and no action ever
// runs before the one written above it.
//
// Pure: bytes and the song's timing in, actions out. Any bytes give a list.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::wrd {

struct TimeSignature {
    uint32_t tick = 0;
    uint8_t numerator = 4;
    uint8_t denominator = 4;  // the note value (4 = quarter), not its power of two
};

// What the script needs to know of the song to place its lines.
struct SongTiming {
    uint32_t ticksPerQuarter = 480;
    std::vector<TimeSignature> signatures;  // in tick order; 4/4 when empty
    uint32_t lengthTicks = UINT32_MAX;      // where @END sends the cursor
};

enum class MimpiOp : uint8_t {
    Startup,   // a0 = version; also loads the song's default picture
    Text,      // text: Shift-JIS bytes, escape sequences included
    Newline,
    Color,     // a0
    Locate,    // a0 = column, a1 = row (1-based)
    Tcls,      // a0..a5
    Scroll,    // a0..a6
    Ton, Gon,  // a0
    GScreen,   // a0 = drawing page, a1 = shown page
    GMode,     // a0 = plane write mask
    GCls,      // a0 = planes (0: all)
    GInit,
    GLine,     // x1, y1, x2, y2, c, mode, fill
    GCircle,   // x, y, r, c, mode, fill
    GMove,     // x1, y1, x2, y2, xd, yd, src, dst, swap
    Pal,       // a0 = slot, a1..a16 = colours (12 bits each)
    PalRev,    // a0 = slot
    Fade,      // a0 = from slot, a1 = to slot, a2 = duration in ticks
    Mag,       // text = file; a0 = x, a1 = y (kDefault: the picture's own), a2 = mode
    PLoad,     // text = file
    Path,      // text = folder
    XCopy,     // a0..a13
    VsGet,     // a0 = extra pages
    VsRes,
    VCopy,     // a0..a8
};

inline constexpr int32_t kDefault = INT32_MIN;  // an argument left empty
inline constexpr size_t kMaxArgs = 17;

struct MimpiAction {
    uint32_t tick = 0;
    MimpiOp op = MimpiOp::Text;
    int32_t args[kMaxArgs] = {};
    std::string text;

    int32_t Arg(size_t i, int32_t fallback) const { return args[i] == kDefault ? fallback : args[i]; }
};

struct CompiledScript {
    std::vector<MimpiAction> actions;  // in tick order, ties in script order
    std::vector<std::string> warnings; // commands skipped, limits reached
};

// Scripts with more actions than this are cut there (with a warning).
inline constexpr size_t kMaxActions = 1'000'000;

CompiledScript CompileMimpi(std::span<const uint8_t> script, const SongTiming& timing);

// The step unit of @WMODE: (n + 1) 24ths of a quarter note.
inline uint32_t WmodeStep(uint32_t n, uint32_t ticksPerQuarter) { return (n + 1) * ticksPerQuarter / 24; }

}  // namespace velmora::wrd
