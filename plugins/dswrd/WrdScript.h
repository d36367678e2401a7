#pragma once
// One loaded WRD script, whatever its kind, as the plugin's C functions drive
// it (Dswrd.cpp): opened from its bytes with a way to reach the pictures it
// names, run forward to the song position the host reports twenty times a
// second, rewound, and painted into the host's 640 x 480 picture.
//
// Adding a script kind (the .sry reader, SherryScript, is one):
//   1. Derive from WrdScript in a file of your own (MimpiScript.h/.cpp):
//      keep the whole machine state inside, run commands in processTo, put the
//      shown picture in a 640 x 480 RGB32 buffer that picture() returns, and
//      set the changed flag whenever that buffer changes.
//   2. Give it an opener with the signature of WrdOpener and add one row to
//      the table in WrdScript.cpp (file name suffix and/or leading bytes).
//      dswrdOpenFile then picks it; the host already looks for <song>.sry
//      and then <song>.wrd beside a song, and nothing else changes.
//   3. Everything it reads is outside input: no bytes may crash it, hang it
//      or make it read out of bounds. Faults go to the log and the script
//      goes on. Give its reader a fuzz target.
// Helpers every kind may use: WrdFiles (DOS names of companion files, found
// case-insensitively beside the script), WrdFont.h (8 x 16 and 16 x 16
// Shift-JIS glyphs), PngImage.h (pictures with their palette indices kept).
//
// One thread: the host calls everything on its user-interface thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::wrd {

inline constexpr int kPictureWidth = 640;
inline constexpr int kPictureHeight = 480;
inline constexpr int kPicturePixels = kPictureWidth * kPictureHeight;

// Faults in a script or its pictures, one line each, without a newline. May
// be empty (the fuzz targets and benchmarks log nothing).
using WrdLog = std::function<void(const std::string&)>;

// The files a script names, found from the script's own folder.
class WrdFiles {
public:
    virtual ~WrdFiles() = default;
    // The bytes of the file `name` names: a DOS name as the script spells it
    // ('\' or '/' between folders, letters matched without regard to case,
    // Shift-JIS bytes). Nothing when there is no such file or it is too big.
    virtual std::optional<std::vector<uint8_t>> read(std::string_view name) = 0;
    // The script's own path (a kind that needs the song beside it, for its
    // bar lengths, finds the song from here).
    virtual std::string scriptPath() const { return {}; }
};

class WrdScript {
public:
    virtual ~WrdScript() = default;

    // Runs every command due at or before song tick `tick` (the song has
    // `tpq` ticks per quarter note), in script order, and shows the result
    // once at the end. A tick before the last command already run rewinds:
    // restart, then forward to the tick.
    virtual void processTo(uint32_t tick, uint32_t tpq) = 0;
    // Back to the start: all state discarded, the commands of the script's
    // first instant run again and the picture shows them.
    virtual void restart() = 0;
    // Straight to `tick`: the picture is the one playing through would show
    // there (commands a script marks optional may be dropped on the way).
    virtual void seekTo(uint32_t tick, uint32_t tpq) {
        restart();
        processTo(tick, tpq);
    }

    // The picture as last shown: kPicturePixels values 0xFFRRGGBB, rows top
    // to bottom (the layout of QImage::Format_RGB32).
    virtual const uint32_t* picture() const = 0;
    // True once after the shown picture changed; the host then repaints.
    virtual bool takeChanged() = 0;
};

using WrdOpener = std::unique_ptr<WrdScript> (*)(std::vector<uint8_t> bytes, std::unique_ptr<WrdFiles> files,
                                                 WrdLog log);

// The kind of script a file holds, from its name and first bytes; nullptr
// when it is none we read. The table of kinds is in WrdScript.cpp.
WrdOpener FindOpener(std::string_view path, const std::vector<uint8_t>& bytes);

// Reads the file at `path` and opens it with the opener of its kind, with
// companion files found beside it. Nothing when the file cannot be read or
// is of no kind we know (the log says which).
std::unique_ptr<WrdScript> OpenWrdScript(const std::string& path, const WrdLog& log);

}  // namespace velmora::wrd
