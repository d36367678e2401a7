/*
 * Plays a text script in step with the song. The opener looks for a song file to take bars from,
 * and processTo compiles the script for the host's division. Actions then run in tick order on the
 * screen, which gets its pictures from a cache by name. Moving forward runs just the new actions,
 * while going back replays from a reset screen. Painting comes last in a call, and only when the
 * screen changed.
 */
#include "plugins/dswrd/mimpi/MimpiScript.h"

#include "plugins/dswrd/WrdFiles.h"
#include "plugins/dswrd/WrdFont.h"
#include "plugins/dswrd/mimpi/SongBars.h"

#include <algorithm>

namespace velmora::wrd {

namespace {

// The text layer's glyphs from the program's bitmap font.
class FontGlyphs final : public TextGlyphs {
public:
    explicit FontGlyphs(const WrdFont& font) : font_(font) {}
    bool HalfWidth(uint8_t code, uint8_t rows[16]) const override {
        Glyph g = font_.single(code);
        // A half-width character sits in the high byte of the 16-bit row, so the shift leaves its
        // leftmost pixel in bit 7.
        for (int i = 0; i < 16; ++i) rows[i] = uint8_t(g.rows[size_t(i)] >> 8);
        return g.present;
    }
    bool FullWidth(uint16_t sjis, uint16_t rows[16]) const override {
        Glyph g = font_.pair(uint8_t(sjis >> 8), uint8_t(sjis));
        std::copy(g.rows.begin(), g.rows.end(), rows);
        return g.present;
    }

private:
    const WrdFont& font_;
};

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// A song file beside the script with the script's base name.
std::optional<SongTiming> SongBeside(WrdFiles& files) {
    std::string base = BaseName(files.scriptPath());
    if (base.empty()) return std::nullopt;
    for (const char* extension : {".mid", ".midi", ".rmi"}) {
        std::optional<std::vector<uint8_t>> bytes = files.read(base + extension);
        if (!bytes) continue;
        std::span<const uint8_t> smf(*bytes);
        // An RMI file holds its SMF in a "data" chunk.
        if (smf.size() > 20 && std::equal(smf.begin(), smf.begin() + 4, "RIFF")) {
            // Looks for the MThd mark itself instead of walking the chunks, starting after the
            // 12-byte RIFF header. Without a mark the span stays whole and ReadSongBars turns it
            // down.
            for (size_t at = 12; at + 8 <= smf.size(); ++at)
                if (std::equal(smf.begin() + long(at), smf.begin() + long(at) + 4, "MThd")) { smf = smf.subspan(at); break; }
        }
        if (std::optional<SongTiming> timing = ReadSongBars(smf)) return timing;
    }
    return std::nullopt;
}

}  // namespace

// Pictures by name, decoded once and kept across restarts and seeks. Names
// are looked up in the script's folder, then in the folders @PATH added.
class MimpiScript::Pictures final : public PictureSource {
public:
    Pictures(WrdFiles& files, WrdLog& log) : files_(files), log_(log) {}

    const MagPicture* Load(std::string_view name, Kind kind) override {
        std::string key = FoldSjisCase(name);
        auto cached = cache_.find(key);
        if (cached != cache_.end()) return cached->second ? &*cached->second : nullptr;
        std::optional<std::vector<uint8_t>> bytes;
        // Added folders are tried first, in the order they were added; the bare name is read only
        // when none of them has the picture.
        for (const std::string& folder : folders_) {
            if ((bytes = files_.read(folder + "\\" + std::string(name)))) break;
        }
        if (!bytes) bytes = files_.read(name);
        // The entry is made before the outcome is known, so a failure stays as an empty one and is
        // neither retried nor logged again. Map entries do not move, so pointers handed out
        // earlier stay valid as the cache grows.
        std::optional<MagPicture>& slot = cache_[key];
        if (!bytes) {
            if (log_) log_("picture " + std::string(name) + " not found");
            return nullptr;
        }
        PictureResult result = kind == Kind::Mag ? DecodeMag(*bytes) : DecodePho(*bytes);
        if (!result.picture) {
            if (log_) log_("picture " + std::string(name) + ": " + result.error);
            return nullptr;
        }
        slot = std::move(result.picture);
        return &*slot;
    }

    const MagPicture* DefaultPicture() override {
        if (!defaultLooked_) {
            // Set before the search so that a song without a background is looked for once. A .mag
            // that fails to decode still lets the .pho be tried.
            defaultLooked_ = true;
            std::string base = BaseName(files_.scriptPath());
            for (auto [extension, kind] : {std::pair{".mag", Kind::Mag}, std::pair{".pho", Kind::Pho}}) {
                std::optional<std::vector<uint8_t>> bytes = files_.read(base + extension);
                if (!bytes) continue;
                PictureResult result = kind == Kind::Mag ? DecodeMag(*bytes) : DecodePho(*bytes);
                if (result.picture) { default_ = std::move(result.picture); break; }
            }
        }
        return default_ ? &*default_ : nullptr;
    }

    void AddSearchFolder(std::string_view folder) override {
        std::string f(folder);
        while (!f.empty() && (f.back() == '\\' || f.back() == '/')) f.pop_back();
        if (!f.empty() && std::find(folders_.begin(), folders_.end(), f) == folders_.end() && folders_.size() < 16)
            folders_.push_back(f);
    }

    // Called before a replay, whose actions add their folders again; decoded pictures stay cached.
    void ForgetFolders() { folders_.clear(); }

private:
    WrdFiles& files_;
    WrdLog& log_;
    std::map<std::string, std::optional<MagPicture>> cache_;
    std::vector<std::string> folders_;
    bool defaultLooked_ = false;
    std::optional<MagPicture> default_;
};

// Pictures keeps references to the files and the log, and the screen is handed Pictures. They are
// therefore built from the members, not the moved-from parameters, and the header must declare
// files_ and log_ before pictures_, and pictures_ before screen_.
MimpiScript::MimpiScript(std::vector<uint8_t> bytes, std::unique_ptr<WrdFiles> files, WrdLog log,
                         std::optional<SongTiming> song)
    : bytes_(std::move(bytes)),
      files_(std::move(files)),
      log_(std::move(log)),
      song_(std::move(song)),
      pictures_(std::make_unique<Pictures>(*files_, log_)),
      screen_(*pictures_, log_),
      picture_(size_t(kPicturePixels), 0xFF000000u) {}

// Defined here because destroying the unique_ptr needs the complete Pictures class.
MimpiScript::~MimpiScript() = default;

// Replaces the action list, so an old next_ means nothing afterwards: each caller sets it to 0 and
// resets the screen.
void MimpiScript::Compile(uint32_t tpq) {
    if (tpq == 0) tpq = 480;
    SongTiming timing;
    timing.ticksPerQuarter = tpq;
    if (song_) {
        // The song file's ticks, in the division the host counts in.
        uint32_t own = std::max<uint32_t>(1, song_->ticksPerQuarter);
        // The 64-bit product cannot overflow; the result is rounded down and capped at 32 bits.
        // With a file division of 480 and a host division of 96, tick 960 becomes 960 * 96 / 480 =
        // 192.
        auto scale = [&](uint32_t t) { return uint32_t(std::min<uint64_t>(uint64_t(t) * tpq / own, UINT32_MAX)); };
        for (TimeSignature sig : song_->signatures) {
            sig.tick = scale(sig.tick);
            timing.signatures.push_back(sig);
        }
        timing.lengthTicks = scale(song_->lengthTicks);
    }
    compiled_ = CompileMimpi(bytes_, timing);
    if (log_)
        for (const std::string& w : compiled_.warnings) log_(w);
    compiledTpq_ = tpq;
}

void MimpiScript::RunTo(uint32_t tick) {
    const std::vector<MimpiAction>& actions = compiled_.actions;
    while (next_ < actions.size() && actions[next_].tick <= tick) {
        // The fade is first brought to the action's own tick, so that the action meets the palette
        // of its moment even when one call covers many ticks.
        screen_.AdvanceFade(actions[next_].tick);
        screen_.Run(actions[next_++]);
    }
    screen_.AdvanceFade(tick);
    reached_ = tick;
}

void MimpiScript::Present() {
    if (!screen_.TakeChanged()) return;
    static const FontGlyphs glyphs(TheWrdFont(log_));
    screen_.Render(picture_.data(), kPictureWidth, glyphs);
    changed_ = true;
}

void MimpiScript::processTo(uint32_t tick, uint32_t tpq) {
    if (tpq != compiledTpq_) {  // first call, or the song's division changed
        Compile(tpq);
        next_ = 0;
        screen_.Reset();
    } else if (tick < reached_) {
        // Actions cannot be undone, so an earlier tick is reached by replaying from the start.
        seekTo(tick, tpq);
        return;
    }
    RunTo(tick);
    Present();
}

void MimpiScript::restart() {
    screen_.Reset();
    pictures_->ForgetFolders();
    next_ = 0;
    reached_ = 0;
    RunTo(0);
    Present();
}

void MimpiScript::seekTo(uint32_t tick, uint32_t tpq) {
    if (tpq != compiledTpq_) Compile(tpq);
    screen_.Reset();
    pictures_->ForgetFolders();
    next_ = 0;
    RunTo(tick);  // only the final state is painted
    Present();
}

std::unique_ptr<WrdScript> OpenMimpiScript(std::vector<uint8_t> bytes, std::unique_ptr<WrdFiles> files, WrdLog log) {
    // Has to come before files is moved into the script.
    std::optional<SongTiming> song = SongBeside(*files);
    return std::make_unique<MimpiScript>(std::move(bytes), std::move(files), std::move(log), std::move(song));
}

}  // namespace velmora::wrd
