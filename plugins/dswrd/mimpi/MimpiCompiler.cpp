/*
 * Compiles the bytes of a MIMPI script into a list of actions at song ticks. The lines are run
 * once from top to bottom while a cursor holds the current tick: text and drawing commands add
 * actions at the cursor, and waits, rests and the step at the end of a line move it. Bars become
 * ticks through a map built from the song's time signatures before the first line is read. Step
 * size, character mode, bar offset and script version are set by commands and stay in force for
 * the lines below.
 */
#include "plugins/dswrd/mimpi/MimpiCompiler.h"

#include "platform/AsciiCase.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>

namespace velmora::wrd {

namespace {


// Ticks in one bar: at 480 ticks per quarter, 4/4 gives 4 * 480 * 4 / 4 = 1920 and 6/8 gives 1440.
// The result is at least 1 because BarMap divides by it; a zero denominator counts as 4.
uint64_t BarLength(uint8_t numerator, uint8_t denominator, uint32_t tpq) {
    if (denominator == 0) denominator = 4;
    uint64_t len = uint64_t(numerator) * tpq * 4 / denominator;
    return len ? len : 1;
}

// Bars of the song, from its time signatures: where each bar starts and how
// long it is. A signature that falls inside a bar starts a new bar there.
class BarMap {
public:
    explicit BarMap(const SongTiming& timing) {
        // The segment at tick 0 and bar 0 makes sure that both searches below find an entry at or
        // before what they look for, so `it - 1` is valid.
        segments_.push_back({0, 0, BarLength(4, 4, timing.ticksPerQuarter)});
        for (const TimeSignature& sig : timing.signatures) {
            Segment& last = segments_.back();
            uint64_t len = BarLength(sig.numerator, sig.denominator, timing.ticksPerQuarter);
            // A signature on the same tick as the last segment, or out of order before it, only
            // replaces that segment's bar length. This keeps the segments strictly ascending, as
            // the binary searches need.
            if (sig.tick <= last.tick) { last.barLength = len; continue; }
            uint64_t elapsed = sig.tick - last.tick;
            // Rounded up, so that a bar cut short still counts as one. With bars of 1920 ticks, a
            // signature at 2400 gives 1 + 1 = 2: bar 1 runs from 1920 to 2400 and the new segment
            // begins as bar 2.
            uint64_t bars = elapsed / last.barLength + (elapsed % last.barLength ? 1 : 0);
            segments_.push_back({sig.tick, last.bar + bars, len});
        }
    }

    uint64_t LengthAt(uint64_t tick) const { return SegmentAtTick(tick).barLength; }

    uint64_t BarOf(uint64_t tick) const {
        const Segment& s = SegmentAtTick(tick);
        return s.bar + (tick - s.tick) / s.barLength;
    }

    // Bars count from 0 here, while @WAIT counts them from 1 and subtracts the difference itself.
    uint64_t StartOf(uint64_t bar) const {
        auto it = std::upper_bound(segments_.begin(), segments_.end(), bar,
                                   [](uint64_t b, const Segment& s) { return b < s.bar; });
        const Segment& s = *(it - 1);
        return s.tick + (bar - s.bar) * s.barLength;
    }

    uint64_t BarLengthOf(uint64_t bar) const { return LengthAt(StartOf(bar)); }

private:
    struct Segment { uint64_t tick, bar, barLength; };
    const Segment& SegmentAtTick(uint64_t tick) const {
        auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                                   [](uint64_t t, const Segment& s) { return t < s.tick; });
        return *(it - 1);
    }
    std::vector<Segment> segments_;
};

enum class Command {
    Startup, Wmode, Wait, Rest, Offset, End, Stop, Inkey, Color, Locate, Esc, Tcls, Scroll, Ton, Gon,
    GScreen, GMode, GCls, GInit, GLine, GCircle, GMove, Pal, PalRev, Fade, Mag, PLoad, Path, Ignored,
};

struct NamedCommand { std::string_view name; Command command; };
// Ignored names stay in the table so that they raise no warning. They also take part in the
// abbreviation search: "SCR" fits both SCROLL and SCREEN and is therefore unknown.
constexpr NamedCommand kCommands[] = {
    {"STARTUP", Command::Startup},     {"WMODE", Command::Wmode},   {"WAIT", Command::Wait},
    {"REST", Command::Rest},       {"OFFSET", Command::Offset},   {"END", Command::End},
    {"STOP", Command::Stop},       {"INKEY", Command::Inkey},     {"COLOR", Command::Color},
    {"LOCATE", Command::Locate},   {"ESC", Command::Esc},         {"TCLS", Command::Tcls},
    {"SCROLL", Command::Scroll},   {"TON", Command::Ton},         {"GON", Command::Gon},
    {"GSCREEN", Command::GScreen}, {"GMODE", Command::GMode},     {"GCLS", Command::GCls},
    {"GINIT", Command::GInit},     {"GLINE", Command::GLine},     {"GCIRCLE", Command::GCircle},
    {"GMOVE", Command::GMove},     {"PAL", Command::Pal},         {"PALREV", Command::PalRev},
    {"FADE", Command::Fade},       {"MAG", Command::Mag},         {"PLOAD", Command::PLoad},
    {"PATH", Command::Path},       {"PALCHG", Command::Ignored},  {"MIDI", Command::Ignored},
    {"EXEC", Command::Ignored},    {"REM", Command::Ignored},     {"REMARK", Command::Ignored},
    {"LOOP", Command::Ignored},    {"SCREEN", Command::Ignored},
};


// Exact names first; old files misspell them, so a name that begins with a
// known one, or the only known name that begins with it, counts too.
std::optional<Command> LookUp(std::string_view rawName) {
    std::string name = AsciiUppered(rawName);
    for (const NamedCommand& c : kCommands) if (c.name == name) return c.command;
    const NamedCommand* best = nullptr;
    // The longest known beginning wins, whatever the table order: "PALREVX" is taken as PALREV and
    // not as PAL.
    for (const NamedCommand& c : kCommands)
        if (name.starts_with(c.name) && (!best || c.name.size() > best->name.size())) best = &c;
    if (best) return best->command;
    // Abbreviations need three letters and a single match, so "STA" becomes STARTUP.
    if (name.size() >= 3) {
        const NamedCommand* only = nullptr;
        for (const NamedCommand& c : kCommands) {
            if (!c.name.starts_with(name)) continue;
            if (only) return std::nullopt;
            only = &c;
        }
        if (only) return only->command;
    }
    return std::nullopt;
}

struct Arguments {
    // Empty arguments keep their place, so an index always means the same parameter: "1,,3" gives
    // "1", "" and "3".
    std::vector<std::string> raw;  // trimmed, "" for an empty argument
    bool semicolon = false;        // ';' separated some of them
    std::string whole;             // everything between the parentheses

    bool Has(size_t i) const { return i < raw.size() && !raw[i].empty(); }
    const std::string& Text(size_t i) const {
        static const std::string kEmpty;
        return i < raw.size() ? raw[i] : kEmpty;
    }
};

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

Arguments SplitArguments(std::string_view inside) {
    Arguments args;
    args.whole = std::string(inside);
    size_t start = 0;
    // Runs one past the last byte so that the final argument, which has no separator after it, is
    // stored too.
    for (size_t i = 0; i <= inside.size(); ++i) {
        // A two-byte character is stepped over whole, so its second byte is never tested as a
        // separator.
        if (i < inside.size() && IsSjisLeadByte(uint8_t(inside[i])) && i + 1 < inside.size()) { ++i; continue; }
        if (i == inside.size() || inside[i] == ',' || inside[i] == ';') {
            if (i < inside.size() && inside[i] == ';') args.semicolon = true;
            args.raw.push_back(Trim(inside.substr(start, i - start)));
            start = i + 1;
        }
    }
    // Empty parentheses mean no arguments, not one empty argument.
    if (args.raw.size() == 1 && args.raw[0].empty()) args.raw.clear();
    return args;
}

// A number: decimal, or hexadecimal after '$' (or always, for colours).
std::optional<int32_t> Number(const std::string& s, bool hex = false) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i < s.size() && s[i] == '$') { hex = true; ++i; }
    if (i < s.size() && s[i] == '#') ++i;
    int64_t value = 0;
    size_t digits = 0;
    // Stops at the first character that is no digit, so "12x" reads as 12 and "$1F" as 31.
    for (; i < s.size(); ++i, ++digits) {
        int d;
        char c = s[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        // Capped after each digit, so a long run of digits stays at INT32_MAX and the 64-bit
        // product cannot overflow.
        value = std::min<int64_t>(value * (hex ? 16 : 10) + d, INT32_MAX);
    }
    if (digits == 0) return std::nullopt;
    return int32_t(negative ? -value : value);
}

// Holds the state of one pass over a script. Run moves the result out, so an object serves for a
// single run.
class Compiler {
public:
    Compiler(const SongTiming& timing) : timing_(timing), bars_(timing) {}

    CompiledScript Run(std::span<const uint8_t> script) {
        size_t pos = 0;
        while (pos < script.size() && !ended_ && out_.actions.size() < kMaxActions) {
            size_t end = pos;
            while (end < script.size() && script[end] != '\n' && script[end] != '\r' && script[end] != 0x1A) ++end;
            CompileLine(std::string_view(reinterpret_cast<const char*>(script.data() + pos), end - pos));
            // A 0x1A byte ends the script even when more bytes follow; a CR and LF pair below
            // counts as one line end.
            if (end >= script.size() || script[end] == 0x1A) break;
            pos = end + 1;
            if (script[end] == '\r' && pos < script.size() && script[pos] == '\n') ++pos;
        }
        if (out_.actions.size() >= kMaxActions) out_.warnings.push_back("script cut at its action limit");
        if (!sawStartup_) {  // a script without @STARTUP starts as version 0
            MimpiAction startup;
            startup.op = MimpiOp::Startup;
            // Goes in front because actions from the first lines may already be in the list.
            out_.actions.insert(out_.actions.begin(), startup);
        }
        return std::move(out_);
    }

private:
    void CompileLine(std::string_view line) {
        std::string_view body = line;
        while (!body.empty() && (body.back() == ' ' || body.back() == '\t')) body.remove_suffix(1);
        bool joined = !body.empty() && body.back() == ';';  // takes no time
        // Taken before the commands of the line run, since @WMODE may replace the step and the old
        // one can still be needed below.
        uint64_t stepBefore = Step();
        bool stepWasBar = stepIsBar_;
        lineHasWait_ = false;
        lineHasWmode_ = false;

        // Command lines add no newline; their commands run first and the line's own step is added
        // afterwards.
        if (!line.empty() && (line[0] == '@' || line[0] == '^')) {
            CommandLine(line);
            if (ended_) return;
            // In version 0 a line with @WAIT adds no step of its own, so the next line starts
            // exactly where the wait put the cursor.
            if (lineHasWait_ && version_ == 0) joined = true;
            if (joined) return;
            // Read after the commands, so a line that moves the cursor or sets a new step is
            // normally timed by the new state.
            uint64_t step = Step();
            // In versions 0 and 400 a change from one tick step to another takes effect on the
            // following line: going from 10 to 20 ticks, this line still moves by 10. If either
            // step is a whole bar, the new step applies at once.
            if (lineHasWmode_ && (version_ == 0 || version_ == 400) && !stepWasBar && !stepIsBar_) step = stepBefore;
            cursor_ += step;
            return;
        }
        // A joined line loses its ';' and the blanks after it, while any other line keeps its
        // trailing blanks as text.
        std::string_view text = joined ? body.substr(0, body.size() - 1) : line;
        if (characterMode_) CharacterText(text);
        else if (!text.empty()) Emit(MimpiOp::Text, {}, std::string(text));
        if (joined) return;
        // The newline is stamped before the closing step, at the tick where the text ended.
        Emit(MimpiOp::Newline);
        cursor_ += Step();
    }

    // In character mode every character costs a step; '_' only waits,
    // |abc| is one step, '\' takes the next character as it is, and escape
    // sequences take no time.
    void CharacterText(std::string_view text) {
        size_t i = 0;
        // Measures whole characters because the second byte of a Shift-JIS pair may equal '|', '\'
        // or '_', which must not act as a control there.
        auto charLength = [&](size_t at) {
            return IsSjisLeadByte(uint8_t(text[at])) && at + 1 < text.size() ? size_t(2) : size_t(1);
        };
        while (i < text.size() && out_.actions.size() < kMaxActions) {
            char c = text[i];
            if (c == 0x1B) {
                size_t e = i + 1;
                if (e < text.size() && text[e] == '[') {
                    // A sequence begun with ESC [ runs through its first byte in 0x40..0x7E;
                    // without the bracket it is ESC and one more byte. One that is cut off ends
                    // with the line.
                    ++e;
                    while (e < text.size() && !(uint8_t(text[e]) >= 0x40 && uint8_t(text[e]) <= 0x7E)) ++e;
                }
                e = std::min(e + 1, text.size());
                Emit(MimpiOp::Text, {}, std::string(text.substr(i, e - i)));
                i = e;
                continue;
            }
            if (c == '_') { ++i; cursor_ += Step(); continue; }
            size_t start = i, length;
            if (c == '|') {
                // Without a closing bar the group runs to the end of the text. An empty group "||"
                // shows nothing but still costs its step.
                size_t close = i + 1;
                while (close < text.size() && text[close] != '|') close += charLength(close);
                start = i + 1;
                length = std::min(close, text.size()) - start;
                i = std::min(close + 1, text.size());
            } else if (c == '\\' && i + 1 < text.size()) {
                start = i + 1;
                length = charLength(start);
                i = start + length;
            } else {
                length = charLength(i);
                i += length;
            }
            if (length) Emit(MimpiOp::Text, {}, std::string(text.substr(start, length)));
            cursor_ += Step();
        }
    }

    // Walks through the commands of one line, such as "@COLOR(17)@LOCATE(1,1)". @END stops the
    // loop, so nothing behind it on the line is run.
    void CommandLine(std::string_view line) {
        size_t p = 0;
        bool extension = line[0] == '^';
        while (p < line.size() && !ended_) {
            uint8_t c = uint8_t(line[p]);
            if (c == ' ' || c == '\t' || c == ':' || c == ';') { ++p; continue; }
            // 0x81 0x40 is the full-width space of Shift-JIS and separates commands like a plain
            // one.
            if (c == 0x81 && p + 1 < line.size() && uint8_t(line[p + 1]) == 0x40) { p += 2; continue; }
            if (c != '@' && c != '^') return;  // the rest of the line is a comment
            extension = c == '^';
            size_t nameStart = ++p;
            while (p < line.size() && std::isalnum(uint8_t(line[p])) && uint8_t(line[p]) < 0x80) ++p;
            std::string_view name = line.substr(nameStart, p - nameStart);
            // `p` is already past the '@' or '^', so a lone sign is skipped without the loop
            // standing still.
            if (name.empty()) continue;
            Arguments args;
            if (p < line.size() && line[p] == '(') {
                size_t close = p + 1;
                while (close < line.size() && line[close] != ')')
                    close += IsSjisLeadByte(uint8_t(line[close])) && close + 1 < line.size() ? 2 : 1;
                args = SplitArguments(line.substr(p + 1, std::min(close, line.size()) - p - 1));
                p = std::min(close + 1, line.size());
            } else {  // no parentheses: the rest of the line is the one argument
                // Commas are not split in this form, so "@WAIT 5,24" has one argument and its
                // number is read as 5.
                std::string rest = Trim(line.substr(p));
                if (!rest.empty() && rest.back() == ';') rest.pop_back();
                if (!rest.empty()) args.raw.push_back(rest);
                args.whole = rest;
                p = line.size();
            }
            if (extension) Extension(name, args);
            else Execute(name, args);
        }
    }

    // Missing and unreadable arguments both give kDefault, which lets a command tell "left out"
    // from 0.
    int32_t Int(const Arguments& a, size_t i, bool hex = false) const {
        if (!a.Has(i)) return kDefault;
        return Number(a.Text(i), hex).value_or(kDefault);
    }

    void Execute(std::string_view name, const Arguments& a) {
        std::optional<Command> command = LookUp(name);
        if (!command) {
            out_.warnings.push_back("unknown command @" + std::string(name));
            return;
        }
        // Passes on a fixed number of arguments, with kDefault for each one the script left out.
        auto ints = [&](MimpiOp op, size_t count) {
            std::vector<int32_t> v;
            for (size_t i = 0; i < count; ++i) v.push_back(Int(a, i));
            Emit(op, v);
        };
        switch (*command) {
        case Command::Startup: {
            int32_t v = Int(a, 0);
            // The version also steers the timing rules in CompileLine, so it is kept here as well
            // as sent out as an action.
            version_ = v == kDefault ? 0 : v;
            sawStartup_ = true;
            Emit(MimpiOp::Startup, {version_});
            break;
        }
        case Command::Wmode: {
            lineHasWmode_ = true;
            int32_t n = Int(a, 0), mode = Int(a, 1);
            // 1 to 255 sets a step in ticks, 0 or a number out of range goes back to whole bars,
            // and a missing number keeps the current step.
            if (n != kDefault) {
                if (n >= 1 && n <= 255) { stepIsBar_ = false; step_ = WmodeStep(uint32_t(n), timing_.ticksPerQuarter); }
                else {
                    if (n != 0) out_.warnings.push_back("@WMODE step out of range");
                    stepIsBar_ = true;
                }
            }
            if (mode != kDefault) characterMode_ = mode == 1;
            break;
        }
        case Command::Wait: {
            lineHasWait_ = true;
            int32_t bar = Int(a, 0), step = Int(a, 1);
            if (bar == kDefault) break;
            // Script bars count from 1. With no offset in 4/4 at 480 ticks per quarter,
            // @WAIT(5,24) gives bar index 4, tick 7680, plus 24 * 480 / 48 = 240, so 7920.
            int64_t target = int64_t(bar) + offset_ - 1;
            uint64_t b = uint64_t(std::clamp<int64_t>(target, 0, 1'000'000));
            PlaceInBar(bars_.StartOf(b), step);
            break;
        }
        case Command::Rest: {
            int32_t count = Int(a, 0), step = Int(a, 1);
            // Counts from the bar the cursor is in, not from the cursor: @REST(2) anywhere in bar
            // index 3 goes to the start of bar index 5. Without a count it returns to the start of
            // the current bar.
            uint64_t bar = bars_.BarOf(cursor_);
            bar += uint64_t(std::clamp(count == kDefault ? 0 : count, 0, 1'000'000));
            PlaceInBar(bars_.StartOf(bar), step);
            break;
        }
        case Command::Offset: offset_ = std::clamp(Int(a, 0) == kDefault ? 0 : Int(a, 0), -1'000'000, 1'000'000); break;
        case Command::End: ended_ = true; break;
        case Command::Stop:
        case Command::Inkey:
        case Command::Ignored: break;
        case Command::Color: ints(MimpiOp::Color, 1); break;
        case Command::Locate:
            // "5;10" is emitted as 10, 5, so the action has the same argument order with either
            // separator.
            if (a.semicolon) Emit(MimpiOp::Locate, {Int(a, 1), Int(a, 0)});  // row first
            else ints(MimpiOp::Locate, 2);
            break;
        // Uses the unsplit text, because an escape sequence may hold ';' between its own
        // parameters.
        case Command::Esc: Emit(MimpiOp::Text, {}, "\x1B[" + a.whole); break;
        case Command::Tcls: ints(MimpiOp::Tcls, 6); break;
        case Command::Scroll: ints(MimpiOp::Scroll, 7); break;
        case Command::Ton: ints(MimpiOp::Ton, 1); break;
        case Command::Gon: ints(MimpiOp::Gon, 1); break;
        case Command::GScreen: {
            // "0.1" is taken as "0,1" too.
            Arguments b = a;
            if (b.raw.size() == 1) {
                size_t dot = b.raw[0].find('.');
                if (dot != std::string::npos) b.raw = {b.raw[0].substr(0, dot), b.raw[0].substr(dot + 1)};
            }
            Emit(MimpiOp::GScreen, {Int(b, 0), Int(b, 1)});
            break;
        }
        case Command::GMode: ints(MimpiOp::GMode, 1); break;
        case Command::GCls: ints(MimpiOp::GCls, 1); break;
        case Command::GInit: Emit(MimpiOp::GInit); break;
        case Command::GLine: ints(MimpiOp::GLine, 7); break;
        case Command::GCircle: ints(MimpiOp::GCircle, 6); break;
        case Command::GMove: ints(MimpiOp::GMove, 9); break;
        case Command::Pal: {
            // @PAL(#n, c0..c15) or @PAL(c0..c15); colours in hexadecimal.
            size_t first = 0;
            int32_t slot = 0;
            // Has() guards the [0], as an empty argument has no first character. A leading "#n"
            // shifts the colours by one place; without it the slot is 0.
            if (a.Has(0) && a.Text(0)[0] == '#') { slot = Number(a.Text(0)).value_or(0); first = 1; }
            std::vector<int32_t> v{slot};
            for (size_t i = 0; i < 16; ++i) v.push_back(Int(a, first + i, true));
            Emit(MimpiOp::Pal, v);
            break;
        }
        case Command::PalRev: ints(MimpiOp::PalRev, 1); break;
        case Command::Fade: {
            int32_t speed = Int(a, 2);
            if (speed == kDefault) speed = 1;
            // Duration in ticks: at 480 ticks per quarter, the default speed 1 gives 2 * 480 / 24
            // = 40. Speed 0 or below gives 0.
            uint64_t duration = speed <= 0 ? 0 : uint64_t(speed + 1) * timing_.ticksPerQuarter / 24;
            Emit(MimpiOp::Fade, {Int(a, 0), Int(a, 1), int32_t(std::min<uint64_t>(duration, INT32_MAX))});
            break;
        }
        case Command::Mag: {
            // The argument at index 3 is not passed on; the file name travels as the action's
            // text.
            std::vector<int32_t> v{Int(a, 1), Int(a, 2), Int(a, 4)};
            Emit(MimpiOp::Mag, v, a.Text(0));
            break;
        }
        case Command::PLoad: Emit(MimpiOp::PLoad, {}, a.Text(0)); break;
        case Command::Path: Emit(MimpiOp::Path, {}, a.Text(0)); break;
        }
    }

    // The "^" extension set: only the page copies draw; the rest tuned the
    // hardware and is skipped.
    void Extension(std::string_view rawName, const Arguments& a) {
        std::string name = AsciiUppered(rawName);
        auto ints = [&](MimpiOp op, size_t count) {
            std::vector<int32_t> v;
            for (size_t i = 0; i < count; ++i) v.push_back(Int(a, i));
            Emit(op, v);
        };
        // Names must match in full here, and an unknown one is dropped without a warning, unlike
        // in Execute.
        if (name == "XCOPY") ints(MimpiOp::XCopy, 14);
        else if (name == "VCOPY") ints(MimpiOp::VCopy, 9);
        else if (name == "VSGET") ints(MimpiOp::VsGet, 1);
        else if (name == "VSRES") Emit(MimpiOp::VsRes);
    }

    // The cursor goes to the start of a bar, then `step` 48ths of a quarter
    // note into it, no further than the bar's end.
    void PlaceInBar(uint64_t barStart, int32_t step) {
        uint64_t into = step == kDefault || step < 0 ? 0 : uint64_t(step) * timing_.ticksPerQuarter / 48;
        // May move the cursor back, since @WAIT can name an earlier bar; Emit then holds the ticks
        // at the last one used.
        cursor_ = barStart + std::min(into, bars_.LengthAt(barStart));
    }

    // Worked out anew on each call, so a bar step follows the time signature at the cursor. It
    // adds a full bar length and does not snap to a bar line: from tick 240 a 1920-tick bar leads
    // to 2160.
    uint64_t Step() const { return stepIsBar_ ? bars_.LengthAt(cursor_) : step_; }

    // All actions but the inserted startup pass through here, which keeps their ticks ascending
    // and within 32 bits. At the action limit it drops them silently; Run adds the warning.
    void Emit(MimpiOp op, const std::vector<int32_t>& args = {}, std::string text = {}) {
        if (out_.actions.size() >= kMaxActions) return;
        MimpiAction action;
        // Nothing runs before what the script wrote above it.
        uint64_t tick = std::max<uint64_t>(std::min<uint64_t>(cursor_, UINT32_MAX), lastTick_);
        action.tick = uint32_t(tick);
        lastTick_ = tick;
        action.op = op;
        // Filled first, so that arguments a command does not set read as left out and not as 0.
        std::fill(std::begin(action.args), std::end(action.args), kDefault);
        for (size_t i = 0; i < args.size() && i < kMaxArgs; ++i) action.args[i] = args[i];
        action.text = std::move(text);
        out_.actions.push_back(std::move(action));
    }

    // A reference, so the timing must outlive the compiler.
    const SongTiming& timing_;
    BarMap bars_;
    CompiledScript out_;
    uint64_t cursor_ = 0;
    uint64_t lastTick_ = 0;
    // In ticks, and used only while stepIsBar_ is false.
    uint64_t step_ = 0;
    // Until a @WMODE says otherwise, each line that takes time takes a whole bar.
    bool stepIsBar_ = true;
    bool characterMode_ = false;
    int32_t version_ = 0;
    int32_t offset_ = 0;
    bool sawStartup_ = false;
    bool ended_ = false;
    bool lineHasWait_ = false;
    bool lineHasWmode_ = false;
};

}  // namespace

CompiledScript CompileMimpi(std::span<const uint8_t> script, const SongTiming& timing) {
    SongTiming safe = timing;
    // With 0 ticks per quarter, every bar would shrink to the 1-tick minimum and steps within a
    // bar would all be 0.
    if (safe.ticksPerQuarter == 0) safe.ticksPerQuarter = 480;
    return Compiler(safe).Run(script);
}

}  // namespace velmora::wrd
