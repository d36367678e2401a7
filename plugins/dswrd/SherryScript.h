#pragma once
// SherryWRD scripts (.sry): a compiled stream of drawing packets on a
// 640 x 480 screen of 256 palette colours, timed in script ticks.
//
// The file: "Sherry WRD\0\0", four version bytes, a header block of
// <length><packet> (timebase, info texts; ended by a packet 0x00), then the
// data block of <delta><length><packet> (ended by 0x00 or the end of the
// file). Lengths and deltas are SMF variable-length numbers; the first
// packet byte is the opcode. Bit 7 of an opcode marks a packet the script
// may lose when the engine falls behind.
//
// The machine: the real screen (640 x 480 indices) shown through the real
// palette; virtual screens and palettes by 16-bit number, where all drawing
// happens; transfers to the real screen (0x35, 0x36) and the palette show
// (0x31) are what the viewer sees. Every fault (an unknown screen, a
// rectangle outside its screen, a missing picture) is logged, the command
// is clipped or skipped, and the script goes on.

#include "plugins/dswrd/PngImage.h"
#include "plugins/dswrd/WrdScript.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora::wrd {

inline constexpr char kSherryMagic[12] = {'S', 'h', 'e', 'r', 'r', 'y', ' ', 'W', 'R', 'D', 0, 0};

// Opcodes of the data block.
enum SherryOp : uint8_t {
    kOpEnd = 0x00,
    kOpStart = 0x01,
    kOpPalNew = 0x21,
    kOpPalFree = 0x22,
    kOpScrNew = 0x25,
    kOpScrFree = 0x26,
    kOpPngLoad = 0x27,
    kOpPalShow = 0x31,
    kOpShowAll = 0x35,
    kOpShowPart = 0x36,
    kOpPalSet = 0x41,
    kOpPalMerge = 0x42,
    kOpPalCopy = 0x43,
    kOpPalMaskCopy = 0x44,
    kOpPalPairCopy = 0x45,
    kOpText = 0x51,
    kOpBox = 0x52,
    kOpVLine = 0x53,
    kOpHLine = 0x54,
    kOpLine = 0x55,
    kOpCopy = 0x61,
    kOpCopyPattern = 0x62,
    kOpOptional = 0x80,
};

// The horizontal line's three coordinates are read as the vertical line's
// are: the start point, then the far end along the line: x1, y, x2. (The
// other reading in circulation, x1, x2, y, breaks that pattern.)
struct HLineOperands {
    uint16_t x1, y, x2;
};
inline HLineOperands ReadHLine(uint16_t a, uint16_t b, uint16_t c) { return {a, b, c}; }

// Optional packets more than this many quarter notes behind the position
// asked for are dropped (a seek, or an engine that fell behind), unless they
// belong to the last frame due, which is the one shown.
inline constexpr uint32_t kOptionalLateQuarters = 1;

// Budget for all virtual screens and cached pictures together.
inline constexpr uint64_t kMaxScreenBytes = 256u << 20;
// The largest virtual screen, in pixels (4096 x 4096): one command on it
// stays a few milliseconds of work.
inline constexpr uint64_t kMaxScreenPixels = uint64_t{4096} * 4096;
// Work of one update (processTo or restart), in pixels drawn, copied or
// allocated. The host's window thread runs the script: a script that asks
// for more is run on at the next update, twenty times a second, so the
// program stays responsive however heavy the script. A command that starts
// within the budget runs whole.
inline constexpr uint64_t kWorkPerUpdate = uint64_t{8} << 20;

class SherryScript final : public WrdScript {
public:
    // Parses the container; commands that cannot be parsed end the script
    // where they start. `ok()` is false when the bytes are not a .sry.
    SherryScript(std::vector<uint8_t> bytes, std::unique_ptr<WrdFiles> files, WrdLog log,
                 uint64_t screenBudget = kMaxScreenBytes);

    bool ok() const { return ok_; }
    // Script ticks per quarter note from the header; 0 when it gives none
    // (the song's division is used then).
    uint32_t timebase() const { return timebase_; }
    size_t commandCount() const { return commands_.size(); }
    // How many commands have run (or been dropped) since the last restart.
    size_t position() const { return cursor_; }
    // Bytes of virtual screens and cached pictures held now.
    uint64_t heldBytes() const { return screenBytes_ + pictureBytes_; }
    const std::string& info() const { return info_; }

    void processTo(uint32_t tick, uint32_t tpq) override;
    void restart() override;
    const uint32_t* picture() const override { return shown_.data(); }
    bool takeChanged() override {
        const bool c = changed_;
        changed_ = false;
        return c;
    }

    // The machine, for tests.
    struct Screen {
        uint32_t width = 0, height = 0;
        uint8_t transparent = 0;
        std::vector<uint8_t> pixels;
        uint8_t at(uint32_t x, uint32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    };
    using Palette = std::array<uint32_t, 256>;  // 0x00RRGGBB
    const std::vector<uint8_t>& realScreen() const { return real_; }
    const Palette& realPalette() const { return realPalette_; }
    const Screen* screen(uint16_t id) const;
    const Palette* palette(uint16_t id) const;

private:
    struct Command {
        uint64_t scriptTick;
        uint32_t offset;  // of the opcode byte
        uint32_t length;  // opcode included
    };
    void parse();
    uint64_t songTickOf(uint64_t scriptTick, uint32_t tpq) const;
    void run(const Command& c);
    void rewind();
    void runFirstInstant();
    bool budgetLeft() const { return work_ < kWorkPerUpdate; }
    void charge(uint64_t pixels) { work_ += pixels + 1; }
    void reset();
    void present();
    void warn(const std::string& what);

    Screen* findScreen(uint16_t id, const char* op);
    Palette* findPalette(uint16_t id, const char* op);
    Screen* makeScreen(uint16_t id, uint32_t w, uint32_t h, uint8_t transparent);
    bool loadPicture(const std::string& name, const IndexedPicture*& picture);

    void palNew(const uint8_t* p, size_t n);
    void palFree(const uint8_t* p, size_t n);
    void scrNew(const uint8_t* p, size_t n);
    void scrFree(const uint8_t* p, size_t n);
    void pngLoad(const uint8_t* p, size_t n);
    void palShow(const uint8_t* p, size_t n);
    void showAll(const uint8_t* p, size_t n);
    void showPart(const uint8_t* p, size_t n);
    void palSet(const uint8_t* p, size_t n);
    void palMerge(const uint8_t* p, size_t n);
    void palCopy(const uint8_t* p, size_t n);
    void palMaskCopy(const uint8_t* p, size_t n);
    void palPairCopy(const uint8_t* p, size_t n);
    void text(const uint8_t* p, size_t n);
    void box(const uint8_t* p, size_t n);
    void vline(const uint8_t* p, size_t n);
    void hline(const uint8_t* p, size_t n);
    void line(const uint8_t* p, size_t n);
    void copy(const uint8_t* p, size_t n, bool pattern);
    void toReal(const Screen& s, int sx, int sy, int tx, int ty, int w, int h);

    std::vector<uint8_t> bytes_;
    std::unique_ptr<WrdFiles> files_;
    WrdLog log_;
    bool ok_ = false;
    uint32_t timebase_ = 0;
    std::string info_;
    std::vector<Command> commands_;

    // Where the script is: commands_[cursor_] is the next to run.
    size_t cursor_ = 0;
    uint64_t lastRunTick_ = 0;  // song tick of the last command run
    bool anyRun_ = false;

    std::vector<uint8_t> real_;
    Palette realPalette_{};
    std::unordered_map<uint16_t, Screen> screens_;
    std::unordered_map<uint16_t, Palette> palettes_;
    uint64_t screenBytes_ = 0;
    uint64_t screenBudget_;
    bool dirty_ = false;
    uint64_t work_ = 0;  // of the update in progress
    std::vector<uint8_t> rowScratch_;  // one source row of a copy within a screen

    std::vector<uint32_t> shown_;
    bool changed_ = false;

    // Decoded pictures by name, kept across restarts and seeks.
    std::map<std::string, std::unique_ptr<IndexedPicture>> pictures_;
    uint64_t pictureBytes_ = 0;
    int warnings_ = 0;
};

std::unique_ptr<WrdScript> OpenSherryScript(std::vector<uint8_t> bytes, std::unique_ptr<WrdFiles> files, WrdLog log);

}  // namespace velmora::wrd
