/*
 * Plays one kind of WRD script: a list of timed drawing packets run against the song position. The
 * constructor's parse() only notes where each packet lies and when it is due; processTo() later
 * walks that list with `cursor_` and run() hands each packet to its handler. Handlers draw palette
 * indices into numbered off-screen screens, and the show commands copy them to `real_`. present()
 * turns `real_` and `realPalette_` into the colours of `shown_`. Work is charged to a budget per
 * call, so a heavy stretch may be spread over several updates.
 */
#include "plugins/dswrd/SherryScript.h"

#include "plugins/dswrd/WrdFiles.h"
#include "plugins/dswrd/WrdFont.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velmora::wrd {

namespace {

// Script times beyond this (some 10^12 ticks) are held there; no song is
// that long, and the conversion to song ticks cannot overflow.
constexpr uint64_t kMaxScriptTick = uint64_t{1} << 40;

// After this many messages warn() adds one closing line and then stays silent, so a broken script
// cannot flood the log.
constexpr int kMaxWarnings = 100;

// Little-endian: the bytes 34 12 give 0x1234. The caller checks that both bytes exist.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// An SMF variable-length number of at most four bytes.
bool ReadVlq(const std::vector<uint8_t>& b, size_t& pos, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= b.size()) return false;
        const uint8_t c = b[pos++];
        // Seven bits per byte, highest group first; a set top bit means more follow. The bytes 81
        // 48 give (1 << 7) | 0x48 = 200. A fourth byte that still asks for more makes the read
        // fail.
        value = (value << 7) | (c & 0x7F);
        if ((c & 0x80) == 0) return true;
    }
    return false;
}

std::string Hex(uint8_t v) {
    char s[8];
    std::snprintf(s, sizeof s, "0x%02X", v);
    return s;
}

// The text at p[0..n) up to its NUL.
std::string CString(const uint8_t* p, size_t n) {
    size_t len = 0;
    while (len < n && p[len] != 0) ++len;
    return std::string(reinterpret_cast<const char*>(p), len);
}

// Replaces only the bits set in `mask`, so pictures can share a screen on separate bit planes.
// With src 0x35, mask 0x0F and dst 0xA2 the result is 0xA5.
inline void Put(uint8_t& dst, uint8_t src, uint8_t mask) {
    dst = static_cast<uint8_t>((src & mask) | (dst & ~mask));
}

// Copies the first whole groups of eight pixels of a row through the plane
// mask, leaving out the transparent index when asked; returns how many
// pixels it did (the caller does the rest one by one).
int CopyMaskedRow(uint8_t* out, const uint8_t* in, int w, uint8_t mask, bool transparent, uint8_t key) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
    // Multiplying by kOnes repeats a byte eight times: 0x0F becomes 0x0F0F0F0F0F0F0F0F. Every step
    // below stays within its byte, so the byte order of the machine does not matter.
    const uint64_t masks = kOnes * mask, keys = kOnes * key;
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        uint64_t v, d;
        std::memcpy(&v, in + x, 8);
        std::memcpy(&d, out + x, 8);
        uint64_t m = masks;
        if (transparent) {
            // Bytes equal to the key: their high bit stays clear in `t`.
            const uint64_t diff = v ^ keys;
            // Adding 0x7F to the low seven bits carries into bit 7 unless they are all zero;
            // OR-ing `diff` brings in the original bit 7. The sum is at most 0xFE per byte, so
            // nothing spills into the neighbour.
            const uint64_t t = ((diff & kLow7) + kLow7) | diff;
            // Moves each marker from bit 7 to bit 0 and widens it to 0xFF, which takes the
            // matching pixels out of the write mask.
            const uint64_t equal = ((~t & kHigh) >> 7) * 0xFF;
            m &= ~equal;
        }
        d = (v & m) | (d & ~m);
        std::memcpy(out + x, &d, 8);
    }
    return x;
}

}  // namespace

SherryScript::SherryScript(std::vector<uint8_t> bytes, std::unique_ptr<WrdFiles> files, WrdLog log,
                           uint64_t screenBudget)
    : bytes_(std::move(bytes)), files_(std::move(files)), log_(std::move(log)), screenBudget_(screenBudget) {
    real_.assign(kPicturePixels, 0);
    shown_.assign(kPicturePixels, 0xFF000000u);
    parse();
    // The first instant is run and shown at once, so a picture exists before the first
    // processTo().
    if (ok_) restart();
}

void SherryScript::warn(const std::string& what) {
    if (!log_ || warnings_ > kMaxWarnings) return;
    // Counts one past the limit: message 101 is replaced by the closing line, and the test above
    // stops the later ones.
    ++warnings_;
    log_(warnings_ > kMaxWarnings ? std::string("further faults of this script are not reported") : what);
}

// Builds `commands_` from offsets into `bytes_`, which must therefore stay unchanged for the life
// of the script. Once the magic matches, the script counts as valid: a cut data block keeps the
// packets found so far, and a cut header leaves a script without commands.
void SherryScript::parse() {
    if (bytes_.size() < 16 || std::memcmp(bytes_.data(), kSherryMagic, sizeof kSherryMagic) != 0) return;
    ok_ = true;
    size_t pos = 16;
    uint32_t oldTimebase = 0;

    // The header block: settings of the whole script, never drawn.
    bool headerEnded = false;
    while (!headerEnded) {
        uint32_t len = 0;
        if (!ReadVlq(bytes_, pos, len)) {
            warn("the script ends inside its header");
            return;
        }
        // An empty packet has no opcode byte, and the switch below reads p[0].
        if (len == 0) continue;
        // ReadVlq leaves `pos` at or before the end, so this subtraction cannot wrap.
        if (len > bytes_.size() - pos) {
            warn("the script ends inside its header");
            return;
        }
        const uint8_t* p = bytes_.data() + pos;
        pos += len;
        switch (p[0]) {
            case 0x00: headerEnded = true; break;
            case 0x21:
                // Zero is ignored because songTickOf() divides by the timebase.
                if (len >= 3 && U16(p + 1) != 0) timebase_ = U16(p + 1);
                break;
            case 0x20:  // an older compiler's timebase
                if (len >= 3 && U16(p + 1) != 0) oldTimebase = U16(p + 1);
                break;
            case 0x22:
                if (len >= 2 && p[1] != 0) warn("time-sync mode " + std::to_string(p[1]) + " is not known; musical ticks used");
                break;
            case 0x61: {
                size_t at = 1;
                // Up to three NUL-terminated texts lie back to back. Empty ones are passed over,
                // the rest are joined with " / ".
                for (int i = 0; i < 3 && at < len; ++i) {
                    std::string s = CString(p + at, len - at);
                    at += s.size() + 1;
                    if (!s.empty()) info_ += (info_.empty() ? "" : " / ") + s;
                }
                break;
            }
            default: break;  // compiler name, source name, private data
        }
    }
    // The older setting counts only if the newer packet gave none, whatever their order in the
    // header.
    if (timebase_ == 0) timebase_ = oldTimebase;

    // The data block: times count from the first START packet.
    uint64_t total = 0;
    bool started = false;
    while (pos < bytes_.size()) {
        uint32_t delta = 0, len = 0;
        if (!ReadVlq(bytes_, pos, delta) || !ReadVlq(bytes_, pos, len)) {
            warn("the script ends inside a packet");
            break;
        }
        // Delays before the first START are read but not counted. From then on times can only grow
        // or stay equal, also at the cap, and the binary search in processTo() depends on that
        // order.
        if (started) total = std::min(kMaxScriptTick, total + delta);
        if (len == 0) continue;
        if (len > bytes_.size() - pos) {
            warn("the script ends inside a packet");
            break;
        }
        // The low seven bits name the command; the optional flag is looked at separately in
        // processTo().
        const uint8_t op = bytes_[pos] & 0x7F;
        if (op == kOpEnd) break;
        // Only the first START sets the zero point. Later ones are ordinary commands that clear
        // the screens at their own time.
        if (op == kOpStart && !started) {
            started = true;
            total = 0;
        }
        commands_.push_back({total, static_cast<uint32_t>(pos), len});
        pos += len;
    }
}

// Scales script ticks to the song's resolution, rounding down: with a timebase of 48 and a tpq of
// 480, script tick 96 becomes 960. Rounding down keeps the order of the commands. A timebase of
// zero means that the times are song ticks already.
uint64_t SherryScript::songTickOf(uint64_t scriptTick, uint32_t tpq) const {
    if (timebase_ == 0) return scriptTick;
    return scriptTick * tpq / timebase_;
}

// Drops the drawing state but keeps the decoded pictures, so a replay need not read them again.
// `shown_` holds the old image until present() runs.
void SherryScript::reset() {
    screens_.clear();
    palettes_.clear();
    screenBytes_ = 0;
    std::fill(real_.begin(), real_.end(), uint8_t{0});
    realPalette_.fill(0);
    dirty_ = true;
}

void SherryScript::rewind() {
    reset();
    cursor_ = 0;
    anyRun_ = false;
    lastRunTick_ = 0;
}

// The commands of the script's first instant, as far as the budget goes;
// the rest run at the next update.
void SherryScript::runFirstInstant() {
    // A command that starts within the budget runs to its end; the budget is asked only between
    // commands.
    while (cursor_ < commands_.size() && commands_[cursor_].scriptTick == 0 && budgetLeft()) {
        run(commands_[cursor_]);
        anyRun_ = true;
        ++cursor_;
    }
}

void SherryScript::restart() {
    // The budget is counted per outer call, so it starts afresh here and in processTo(), not in
    // rewind(), which runs inside both.
    work_ = 0;
    rewind();
    runFirstInstant();
    present();
}

void SherryScript::processTo(uint32_t tick, uint32_t tpq) {
    if (!ok_ || tpq == 0) return;
    work_ = 0;
    // Drawing cannot be undone, so going back means replaying from the start. The comparison is
    // with the last command run, not the last tick asked for: if that command lay at 300, moving
    // from 500 back to 400 needs no rewind.
    if (anyRun_ && tick < lastRunTick_) {
        rewind();
        runFirstInstant();
    }
    // The last frame due now is always run whole; optional packets of
    // frames before it are dropped when they lie far behind (a seek, or an
    // engine that fell behind), since those frames are never shown.
    const uint64_t late = uint64_t{tpq} * kOptionalLateQuarters;
    // Finds the first command still in the future; the one before it gives the time of the newest
    // frame that is due. Commands already run, before `cursor_`, are not searched.
    const auto firstNotDue = std::upper_bound(
        commands_.begin() + static_cast<std::ptrdiff_t>(cursor_), commands_.end(), uint64_t{tick},
        [&](uint64_t t, const Command& c) { return t < songTickOf(c.scriptTick, tpq); });
    const uint64_t lastFrame =
        firstNotDue == commands_.begin() ? 0 : songTickOf(std::prev(firstNotDue)->scriptTick, tpq);
    // When the budget runs out `cursor_` stays on the next command, and the following call goes on
    // from there.
    while (cursor_ < commands_.size() && budgetLeft()) {
        const Command& c = commands_[cursor_];
        const uint64_t at = songTickOf(c.scriptTick, tpq);
        if (at > tick) break;
        const bool optional = (bytes_[c.offset] & kOpOptional) != 0;
        if (!optional || at == lastFrame || tick - at <= late) run(c);
        // A dropped optional packet is marked as done just like one that ran; otherwise the cursor
        // would stall on it.
        lastRunTick_ = at;
        anyRun_ = true;
        ++cursor_;
    }
    // Work on off-screen screens alone does not set `dirty_`, so such updates skip the conversion
    // and report no change.
    if (dirty_) present();
}

void SherryScript::present() {
    charge(kPicturePixels);
    // `real_` holds indices, so a new palette recolours the whole image without any redrawing. The
    // top byte makes each pixel opaque.
    for (size_t i = 0; i < real_.size(); ++i) shown_[i] = 0xFF000000u | realPalette_[real_[i]];
    dirty_ = false;
    changed_ = true;
}

const SherryScript::Screen* SherryScript::screen(uint16_t id) const {
    auto it = screens_.find(id);
    return it == screens_.end() ? nullptr : &it->second;
}

const SherryScript::Palette* SherryScript::palette(uint16_t id) const {
    auto it = palettes_.find(id);
    return it == palettes_.end() ? nullptr : &it->second;
}

// Looks a screen up for a command that needs it. A wrong number is logged under the command's
// name, and the null result makes the caller skip the command.
SherryScript::Screen* SherryScript::findScreen(uint16_t id, const char* op) {
    auto it = screens_.find(id);
    if (it != screens_.end()) return &it->second;
    warn(std::string(op) + ": screen " + std::to_string(id) + " does not exist");
    return nullptr;
}

SherryScript::Palette* SherryScript::findPalette(uint16_t id, const char* op) {
    auto it = palettes_.find(id);
    if (it != palettes_.end()) return &it->second;
    warn(std::string(op) + ": palette " + std::to_string(id) + " does not exist");
    return nullptr;
}

SherryScript::Screen* SherryScript::makeScreen(uint16_t id, uint32_t w, uint32_t h, uint8_t transparent) {
    const uint64_t size = uint64_t{w} * h;
    auto it = screens_.find(id);
    // A screen that is replaced gives its memory back, so only the difference counts: a 640 x 480
    // screen made again at that size adds nothing.
    const uint64_t old = it == screens_.end() ? 0 : it->second.pixels.size();
    // Screens and cached pictures share the budget; the cache gives way first.
    if (size <= kMaxScreenPixels && screenBytes_ - old + size + pictureBytes_ > screenBudget_) {
        pictures_.clear();
        pictureBytes_ = 0;
    }
    // Refused before anything is touched, so an older screen with this number survives the
    // failure.
    if (size > kMaxScreenPixels || screenBytes_ - old + size > screenBudget_) {
        warn("screen " + std::to_string(id) + " (" + std::to_string(w) + " x " + std::to_string(h) +
             ") does not fit the screen memory");
        return nullptr;
    }
    charge(size);
    Screen& s = screens_[id];
    // The old pixels go before the new ones are allocated, so that the two
    // never count twice in memory.
    std::vector<uint8_t>().swap(s.pixels);
    // `screenBytes_` must equal the summed pixel counts of all screens; reset() and scrFree() keep
    // to the same rule.
    screenBytes_ -= old;
    s.width = w;
    s.height = h;
    s.transparent = transparent;
    // A new screen is filled with its transparent index, so a transparent copy from it paints
    // nothing until something is drawn.
    s.pixels.assign(static_cast<size_t>(size), transparent);
    screenBytes_ += size;
    return &s;
}

void SherryScript::run(const Command& c) {
    // Handlers get the operands after the opcode byte. parse() stores no empty packets, so `n` can
    // be zero but cannot wrap; each handler checks its own minimum length.
    const uint8_t* p = bytes_.data() + c.offset + 1;
    const size_t n = c.length - 1;
    const uint8_t op = bytes_[c.offset] & 0x7F;
    charge(n);  // every command costs at least its bytes
    switch (op) {
        case kOpStart: reset(); break;
        case kOpPalNew: palNew(p, n); break;
        case kOpPalFree: palFree(p, n); break;
        case kOpScrNew: scrNew(p, n); break;
        case kOpScrFree: scrFree(p, n); break;
        case kOpPngLoad: pngLoad(p, n); break;
        case kOpPalShow: palShow(p, n); break;
        case kOpShowAll: showAll(p, n); break;
        case kOpShowPart: showPart(p, n); break;
        case kOpPalSet: palSet(p, n); break;
        case kOpPalMerge: palMerge(p, n); break;
        case kOpPalCopy: palCopy(p, n); break;
        case kOpPalMaskCopy: palMaskCopy(p, n); break;
        case kOpPalPairCopy: palPairCopy(p, n); break;
        case kOpText: text(p, n); break;
        case kOpBox: box(p, n); break;
        case kOpVLine: vline(p, n); break;
        case kOpHLine: hline(p, n); break;
        case kOpLine: line(p, n); break;
        case kOpCopy: copy(p, n, false); break;
        case kOpCopyPattern: copy(p, n, true); break;
        case 0x71: case 0x72: case 0x7F: break;  // compiler notes
        default: warn("command " + Hex(op) + " is not known; skipped"); break;
    }
}

// ---- palettes --------------------------------------------------------------

void SherryScript::palNew(const uint8_t* p, size_t n) {
    // A palette that already exists is set back to black. An odd byte at the end of the list is
    // ignored.
    for (size_t i = 0; i + 2 <= n; i += 2) palettes_[U16(p + i)].fill(0);
}

void SherryScript::palFree(const uint8_t* p, size_t n) {
    for (size_t i = 0; i + 2 <= n; i += 2) palettes_.erase(U16(p + i));
}

void SherryScript::palShow(const uint8_t* p, size_t n) {
    charge(256);
    if (n < 2) return warn("palette show: too short");
    const Palette* pal = findPalette(U16(p), "palette show");
    if (!pal) return;
    // This is a copy: later changes to the script's palette are not seen until it is shown again.
    realPalette_ = *pal;
    dirty_ = true;
}

void SherryScript::palSet(const uint8_t* p, size_t n) {
    if (n < 2) return warn("palette set: too short");
    Palette* pal = findPalette(U16(p), "palette set");
    if (!pal) return;
    // Groups of index, red, green and blue: 10 FF 80 00 sets entry 16 to 0xFF8000. An incomplete
    // last group is ignored.
    for (size_t i = 2; i + 4 <= n; i += 4)
        (*pal)[p[i]] = (uint32_t{p[i + 1]} << 16) | (uint32_t{p[i + 2]} << 8) | p[i + 3];
}

// Builds a palette for a screen that holds two pictures on different bit planes: each output index
// is split into a field for either source, and the two colours found are weighted and added.
void SherryScript::palMerge(const uint8_t* p, size_t n) {
    charge(256);
    if (n < 14) return warn("palette merge: too short");
    const Palette* a = findPalette(U16(p), "palette merge");
    const Palette* b = findPalette(U16(p + 2), "palette merge");
    if (!a || !b) return;
    const Palette p1 = *a, p2 = *b;  // the output may be one of them
    Palette& out = palettes_[U16(p + 4)];
    // Shifting a 32-bit value by 32 or more is undefined in C++, so shift counts from the script
    // are capped.
    const auto shift = [](uint8_t v) { return std::min<unsigned>(v, 31); };
    const auto field = [&](uint8_t bits, uint8_t at) {
        const unsigned width = std::min<unsigned>(bits, 8);
        // A mask of `width` ones moved to bit `at`, cut to eight bits: width 4 at 4 gives 0xF0,
        // and width 0 gives an empty mask.
        return ((0xFFu >> (8 - width)) << shift(at)) & 0xFFu;
    };
    const unsigned in1 = shift(p[6]), in2 = shift(p[9]);
    const unsigned m1 = field(p[7], p[8]), m2 = field(p[10], p[11]);
    const unsigned pct1 = p[12], pct2 = p[13];
    for (unsigned i = 0; i < 256; ++i) {
        // Indices with a bit outside both fields belong to neither picture, so their old colours
        // stay.
        if ((i & (m1 | m2)) != i) continue;
        // With masks 0x0F and 0xF0 and shifts 0 and 4, index 0x35 takes entry 5 of the first
        // palette and entry 3 of the second.
        const uint32_t c1 = p1[(i & m1) >> in1], c2 = p2[(i & m2) >> in2];
        uint32_t rgb = 0;
        for (int s = 16; s >= 0; s -= 8) {
            // Weights are percentages and each share is rounded down: 200 and 100 at 50 each give
            // 100 + 50 = 150. They may add up to more than 100, so the sum is capped at 255.
            const unsigned v = ((c1 >> s) & 0xFF) * pct1 / 100 + ((c2 >> s) & 0xFF) * pct2 / 100;
            rgb |= std::min(255u, v) << s;
        }
        out[i] = rgb;
    }
}

void SherryScript::palCopy(const uint8_t* p, size_t n) {
    charge(256);
    if (n < 4) return warn("palette copy: too short");
    const Palette* src = findPalette(U16(p), "palette copy");
    if (!src) return;
    const Palette copy = *src;
    // A target number not yet in use is created here, so the script need not make the palette
    // first.
    palettes_[U16(p + 2)] = copy;
}

void SherryScript::palMaskCopy(const uint8_t* p, size_t n) {
    charge(256);
    if (n < 4 + 32) return warn("palette mask copy: too short");
    const Palette* src = findPalette(U16(p), "palette mask copy");
    if (!src) return;
    const Palette from = *src;
    Palette& to = palettes_[U16(p + 2)];
    // One bit per entry, lowest bit first: entry 10 is bit 2 of the second mask byte, p[5].
    // Entries whose bit is clear keep their colour in the target.
    for (int i = 0; i < 256; ++i)
        if ((p[4 + i / 8] >> (i % 8)) & 1) to[static_cast<size_t>(i)] = from[static_cast<size_t>(i)];
}

void SherryScript::palPairCopy(const uint8_t* p, size_t n) {
    if (n < 4) return warn("palette pair copy: too short");
    const Palette* src = findPalette(U16(p), "palette pair copy");
    if (!src) return;
    const Palette from = *src;
    Palette& to = palettes_[U16(p + 2)];
    // Each pair names the target entry, then the source entry. Reading from the copy lets a
    // palette swap its own entries: 05 0A 0A 05 exchanges 5 and 10.
    for (size_t i = 4; i + 2 <= n; i += 2) to[p[i]] = from[p[i + 1]];
}

// ---- screens and pictures --------------------------------------------------

void SherryScript::scrNew(const uint8_t* p, size_t n) {
    // Seven bytes per screen: number, width, height and the transparent index. One that does not
    // fit is reported by makeScreen() and the rest are still made.
    for (size_t i = 0; i + 7 <= n; i += 7) makeScreen(U16(p + i), U16(p + i + 2), U16(p + i + 4), p[i + 6]);
}

void SherryScript::scrFree(const uint8_t* p, size_t n) {
    for (size_t i = 0; i + 2 <= n; i += 2) {
        auto it = screens_.find(U16(p + i));
        if (it == screens_.end()) continue;
        // The size has to be taken off while the entry still exists. Numbers without a screen are
        // passed over silently.
        screenBytes_ -= it->second.pixels.size();
        screens_.erase(it);
    }
}

// Gives the decoded picture for a name, reading the file only when the cache has no entry. The
// cache key ignores case and the kind of slash, while the file lookup gets the name as written.
bool SherryScript::loadPicture(const std::string& name, const IndexedPicture*& picture) {
    std::string key = FoldSjisCase(name);
    std::replace(key.begin(), key.end(), '/', '\\');
    auto it = pictures_.find(key);
    if (it == pictures_.end()) {
        std::unique_ptr<IndexedPicture> decoded;
        std::optional<std::vector<uint8_t>> bytes = files_ ? files_->read(name) : std::nullopt;
        if (!bytes) {
            warn("picture " + SjisToUtf8(name) + " is missing");
        } else {
            decoded = std::make_unique<IndexedPicture>();
            std::string error;
            if (!DecodePng(*bytes, *decoded, error)) {
                warn("picture " + SjisToUtf8(name) + " cannot be read: " + error);
                decoded.reset();
            } else if (decoded->quantised) {
                warn("picture " + SjisToUtf8(name) + " has no palette; its colours are approximated");
            }
        }
        // A missing or unreadable file is cached as a null entry of size zero, so asking for it
        // again fails without another read or another warning.
        const uint64_t size = decoded ? decoded->pixels.size() : 0;
        charge(size);
        if (screenBytes_ + pictureBytes_ + size > screenBudget_) {
            pictures_.clear();
            pictureBytes_ = 0;
        }
        // The cache is already empty if this is reached. The refusal itself is not cached, so a
        // later load, with fewer screens in memory, tries again.
        if (screenBytes_ + size > screenBudget_) {
            warn("picture " + SjisToUtf8(name) + " does not fit the screen memory");
            picture = nullptr;
            return false;
        }
        pictureBytes_ += size;
        it = pictures_.emplace(key, std::move(decoded)).first;
    }
    picture = it->second.get();
    return picture != nullptr;
}

void SherryScript::pngLoad(const uint8_t* p, size_t n) {
    if (n < 5) return warn("picture load: too short");
    const std::string name = CString(p + 4, n - 4);
    const IndexedPicture* pic = nullptr;
    // With no name or no picture the command ends here, leaving an existing screen and palette of
    // these numbers as they were.
    if (name.empty() || !loadPicture(name, pic)) return;
    Screen* s = makeScreen(U16(p), pic->width, pic->height, pic->transparent);
    if (!s) return;
    std::memcpy(s->pixels.data(), pic->pixels.data(), pic->pixels.size());
    Palette& pal = palettes_[U16(p + 2)];
    pal.fill(0);
    for (int i = 0; i < pic->colourCount; ++i) pal[static_cast<size_t>(i)] = pic->colours[static_cast<size_t>(i)];
}

// Copies raw indices to the visible picture, with neither plane mask nor transparency. Positions
// and sizes come from unsigned 16-bit operands or constants, so only the right and bottom edges
// need clipping.
void SherryScript::toReal(const Screen& s, int sx, int sy, int tx, int ty, int w, int h) {
    const int askedW = w, askedH = h;
    // Clip the source to its screen, then the target to the real screen.
    if (sx + w > static_cast<int>(s.width)) w = static_cast<int>(s.width) - sx;
    if (sy + h > static_cast<int>(s.height)) h = static_cast<int>(s.height) - sy;
    if (tx + w > kPictureWidth) w = kPictureWidth - tx;
    if (ty + h > kPictureHeight) h = kPictureHeight - ty;
    if (w != askedW || h != askedH) warn("screen transfer clipped to its screens");
    dirty_ = true;
    if (w <= 0 || h <= 0) return;
    charge(static_cast<uint64_t>(w) * static_cast<uint64_t>(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(&real_[static_cast<size_t>(ty + y) * kPictureWidth + static_cast<size_t>(tx)],
                    &s.pixels[static_cast<size_t>(sy + y) * s.width + static_cast<size_t>(sx)], static_cast<size_t>(w));
}

void SherryScript::showAll(const uint8_t* p, size_t n) {
    if (n < 6) return warn("show all: too short");
    const Screen* s = findScreen(U16(p), "show all");
    // Always asks for a full picture, so a smaller screen, or one read from an offset too close to
    // its edge, is clipped with a warning, and the uncovered part keeps its old pixels.
    if (s) toReal(*s, U16(p + 2), U16(p + 4), 0, 0, kPictureWidth, kPictureHeight);
}

void SherryScript::showPart(const uint8_t* p, size_t n) {
    if (n < 14) return warn("show part: too short");
    const Screen* s = findScreen(U16(p), "show part");
    if (s) toReal(*s, U16(p + 2), U16(p + 4), U16(p + 6), U16(p + 8), U16(p + 10), U16(p + 12));
}

// ---- drawing ---------------------------------------------------------------

void SherryScript::box(const uint8_t* p, size_t n) {
    if (n < 12) return warn("box: too short");
    Screen* s = findScreen(U16(p), "box");
    if (!s) return;
    const uint8_t mask = p[2], colour = p[11];
    int x1 = U16(p + 3), y1 = U16(p + 5), x2 = U16(p + 7), y2 = U16(p + 9);
    // The corners may come in any order and both belong to the box, hence the + 1 in the sizes
    // below.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const int w = static_cast<int>(s->width), h = static_cast<int>(s->height);
    if (x2 >= w || y2 >= h) {
        warn("box: rectangle outside screen " + std::to_string(U16(p)));
        // Only the far corner is pulled in. A box wholly off the screen then has x1 > x2 or y1 >
        // y2, and nothing is drawn.
        x2 = std::min(x2, w - 1);
        y2 = std::min(y2, h - 1);
    }
    if (x1 <= x2 && y1 <= y2) charge(static_cast<uint64_t>(x2 - x1 + 1) * static_cast<uint64_t>(y2 - y1 + 1));
    for (int y = y1; y <= y2 && x1 <= x2; ++y) {
        uint8_t* row = &s->pixels[static_cast<size_t>(y) * s->width + static_cast<size_t>(x1)];
        // With all planes selected nothing of the old pixel survives, so the row can be filled in
        // one go.
        if (mask == 0xFF)
            std::memset(row, colour, static_cast<size_t>(x2 - x1 + 1));
        else
            for (int x = 0; x <= x2 - x1; ++x) Put(row[x], colour, mask);
    }
}

void SherryScript::vline(const uint8_t* p, size_t n) {
    if (n < 10) return warn("vertical line: too short");
    Screen* s = findScreen(U16(p), "vertical line");
    if (!s) return;
    const int x = U16(p + 3);
    int y1 = U16(p + 5), y2 = U16(p + 7);
    if (y1 > y2) std::swap(y1, y2);
    if (x >= static_cast<int>(s->width) || y2 >= static_cast<int>(s->height))
        warn("vertical line: outside screen " + std::to_string(U16(p)));
    if (x >= static_cast<int>(s->width)) return;
    // If the line starts below the screen, y1 now exceeds y2: the charge becomes zero and the loop
    // does not run.
    y2 = std::min(y2, static_cast<int>(s->height) - 1);
    charge(static_cast<uint64_t>(std::max(0, y2 - y1 + 1)));
    for (int y = y1; y <= y2; ++y) Put(s->pixels[static_cast<size_t>(y) * s->width + static_cast<size_t>(x)], p[9], p[2]);
}

void SherryScript::hline(const uint8_t* p, size_t n) {
    if (n < 10) return warn("horizontal line: too short");
    Screen* s = findScreen(U16(p), "horizontal line");
    if (!s) return;
    // Which operand is a column and which the row is decided by ReadHLine; the code below relies
    // only on the named fields.
    const HLineOperands o = ReadHLine(U16(p + 3), U16(p + 5), U16(p + 7));
    int x1 = o.x1, x2 = o.x2;
    const int y = o.y;
    if (x1 > x2) std::swap(x1, x2);
    if (y >= static_cast<int>(s->height) || x2 >= static_cast<int>(s->width))
        warn("horizontal line: outside screen " + std::to_string(U16(p)));
    if (y >= static_cast<int>(s->height)) return;
    x2 = std::min(x2, static_cast<int>(s->width) - 1);
    charge(static_cast<uint64_t>(std::max(0, x2 - x1 + 1)));
    for (int x = x1; x <= x2; ++x) Put(s->pixels[static_cast<size_t>(y) * s->width + static_cast<size_t>(x)], p[9], p[2]);
}

void SherryScript::line(const uint8_t* p, size_t n) {
    if (n < 12) return warn("line: too short");
    Screen* s = findScreen(U16(p), "line");
    if (!s) return;
    const uint8_t mask = p[2], colour = p[11];
    int x = U16(p + 3), y = U16(p + 5);
    const int x2 = U16(p + 7), y2 = U16(p + 9);
    // Bresenham's algorithm, with `dy` kept negative so that one error term serves all directions.
    // From (0,0) to (4,2) it starts with err 2 and visits (0,0), (1,1), (2,1), (3,2) and (4,2).
    const int dx = std::abs(x2 - x), dy = -std::abs(y2 - y);
    const int stepX = x < x2 ? 1 : -1, stepY = y < y2 ? 1 : -1;
    int err = dx + dy;
    // One pixel per step along the longer axis, plus the starting point: 5 in the example above.
    charge(static_cast<uint64_t>(std::max(dx, -dy)) + 1);
    bool outside = false;
    for (;;) {
        // Points stay between two unsigned ends, so they are never negative. Those outside are
        // skipped one by one, since the line may still enter the screen later.
        if (x < static_cast<int>(s->width) && y < static_cast<int>(s->height))
            Put(s->pixels[static_cast<size_t>(y) * s->width + static_cast<size_t>(x)], colour, mask);
        else
            outside = true;
        if (x == x2 && y == y2) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += stepX;
        }
        if (e2 <= dx) {
            err += dx;
            y += stepY;
        }
    }
    if (outside) warn("line: outside screen " + std::to_string(U16(p)));
}

void SherryScript::text(const uint8_t* p, size_t n) {
    if (n < 10) return warn("text: too short");
    Screen* s = findScreen(U16(p), "text");
    if (!s) return;
    const uint8_t mask = p[2], mode = p[3], fg = p[4], bg = p[5];
    int penX = U16(p + 6);
    const int top = U16(p + 8);
    const std::string str = CString(p + 10, n - 10);
    // Mode bit 0 paints the lit dots with `fg`, bit 1 the unlit ones with `bg`. With neither set
    // nothing would be drawn.
    if (str.empty() || (mode & 3) == 0) return;
    // Charged by text length before drawing, at a 16 x 16 cell per byte, whatever is clipped
    // later.
    charge(str.size() * 16 * 16);
    const WrdFont& font = TheWrdFont(log_);
    const auto* t = reinterpret_cast<const uint8_t*>(str.data());
    bool clipped = false;
    for (size_t i = 0; i < str.size();) {
        Glyph g;
        // A lead byte makes a pair only with a valid second byte. Otherwise it is drawn as a
        // single character, and the byte after it is read afresh.
        if (IsSjisLeadByte(t[i]) && i + 1 < str.size() && t[i + 1] >= 0x40 && t[i + 1] != 0x7F && t[i + 1] <= 0xFC) {
            g = font.pair(t[i], t[i + 1]);
            i += 2;
        } else {
            g = font.single(t[i]);
            i += 1;
        }
        for (int y = 0; y < kGlyphHeight; ++y) {
            const int py = top + y;
            if (py >= static_cast<int>(s->height)) {
                clipped = true;
                break;
            }
            const uint16_t row = g.rows[static_cast<size_t>(y)];
            for (int x = 0; x < g.width; ++x) {
                const int px = penX + x;
                if (px >= static_cast<int>(s->width)) {
                    clipped = true;
                    break;
                }
                uint8_t& d = s->pixels[static_cast<size_t>(py) * s->width + static_cast<size_t>(px)];
                // Bit 15 is the leftmost dot of a glyph row.
                const bool on = (row >> (15 - x)) & 1;
                if (on && (mode & 1)) Put(d, fg, mask);
                else if (!on && (mode & 2)) Put(d, bg, mask);
            }
        }
        penX += g.width;
        if (penX >= static_cast<int>(s->width)) {
            // Text that ends exactly at the edge is complete; only characters left over count as
            // clipped here.
            clipped = clipped || i < str.size();
            break;
        }
    }
    if (clipped) warn("text: clipped at the edge of screen " + std::to_string(U16(p)));
}

void SherryScript::copy(const uint8_t* p, size_t n, bool pattern) {
    const char* what = pattern ? "pattern copy" : "copy";
    // The pattern form has two more operand bytes, the pattern's width and height, followed by its
    // bits.
    if (n < (pattern ? 20u : 18u)) return warn(std::string(what) + ": too short");
    const Screen* src = findScreen(U16(p), what);
    Screen* dst = findScreen(U16(p + 2), what);
    if (!src || !dst) return;
    const uint8_t mask = p[4];
    const bool transparent = p[5] != 0;
    int x1 = U16(p + 6), y1 = U16(p + 8), x2 = U16(p + 10), y2 = U16(p + 12);
    int tx = U16(p + 14), ty = U16(p + 16);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);

    int pw = 0, ph = 0;
    size_t rowBytes = 0;
    const uint8_t* bits = nullptr;
    if (pattern) {
        pw = p[18];
        ph = p[19];
        // Pattern rows start on whole bytes: a width of 12 takes 2 bytes. The length check below
        // covers all rows, so the loop can read any of them.
        rowBytes = (static_cast<size_t>(pw) + 7) / 8;
        if (pw == 0 || ph == 0 || n < 20 + rowBytes * static_cast<size_t>(ph))
            return warn("pattern copy: the pattern is empty or cut short");
        bits = p + 20;
    }

    // Clip the source rectangle to its screen and the target to its own.
    const int askedW = x2 - x1 + 1, askedH = y2 - y1 + 1;
    // Both ends of the rectangle are included: columns 600 to 700 of a 640 wide screen leave 639 -
    // 600 + 1 = 40. The target then limits this further, and a start beyond an edge gives zero or
    // less.
    int w = std::min(x2, static_cast<int>(src->width) - 1) - x1 + 1;
    int h = std::min(y2, static_cast<int>(src->height) - 1) - y1 + 1;
    w = std::min(w, static_cast<int>(dst->width) - tx);
    h = std::min(h, static_cast<int>(dst->height) - ty);
    if (w != askedW || h != askedH) warn(std::string(what) + ": rectangle clipped to its screens");
    if (w <= 0 || h <= 0) return;

    charge(static_cast<uint64_t>(w) * static_cast<uint64_t>(h));
    // A screen copied onto itself: the rectangles may overlap. Rows are
    // taken in the order that reads each source row before it is written
    // (bottom up when the target lies lower), each through a row of scratch.
    const size_t rowLen = static_cast<size_t>(w);
    const uint8_t* from = &src->pixels[static_cast<size_t>(y1) * src->width + static_cast<size_t>(x1)];
    const size_t fromStride = src->width;
    const bool within = src == dst;
    // When source and target lie on the same rows either order will do, as the scratch row already
    // takes care of sideways overlap.
    const bool upward = within && ty > y1;
    if (within) rowScratch_.resize(rowLen);
    // The transparent index is the source screen's own; that of the target plays no part.
    const uint8_t key = src->transparent;
    for (int step = 0; step < h; ++step) {
        const int y = upward ? h - 1 - step : step;
        const uint8_t* in = from + static_cast<size_t>(y) * fromStride;
        if (within) {
            std::memcpy(rowScratch_.data(), in, rowLen);
            in = rowScratch_.data();
        }
        uint8_t* out = &dst->pixels[static_cast<size_t>(ty + y) * dst->width + static_cast<size_t>(tx)];
        // Without pattern, transparency or mask each pixel is simply replaced, so whole rows are
        // copied.
        if (!pattern && !transparent && mask == 0xFF) {
            std::memcpy(out, in, rowLen);
            continue;
        }
        const uint8_t* patternRow = pattern ? bits + static_cast<size_t>((y1 + y) % ph) * rowBytes : nullptr;
        int x = 0;
        // A row of 20 pixels has 16 done here and the last 4 in the loop below. Patterned rows
        // start at 0 and go through the loop entirely.
        if (!patternRow) x = CopyMaskedRow(out, in, w, mask, transparent, key);
        for (; x < w; ++x) {
            const uint8_t v = in[x];
            if (transparent && v == key) continue;
            if (patternRow) {
                // The pattern is phased to the source coordinates.
                const int bx = (x1 + x) % pw;
                // Pattern bits run from the highest down: column 10 is bit 5 of the second byte.
                if (((patternRow[bx / 8] >> (7 - bx % 8)) & 1) == 0) continue;
            }
            out[x] = static_cast<uint8_t>((v & mask) | (out[x] & ~mask));
        }
    }
}

// Returns null only when the bytes do not start like such a script. One that is cut short still
// opens, with its faults sent to the log.
std::unique_ptr<WrdScript> OpenSherryScript(std::vector<uint8_t> bytes, std::unique_ptr<WrdFiles> files, WrdLog log) {
    auto script = std::make_unique<SherryScript>(std::move(bytes), std::move(files), std::move(log));
    if (!script->ok()) return nullptr;
    return script;
}

}  // namespace velmora::wrd
