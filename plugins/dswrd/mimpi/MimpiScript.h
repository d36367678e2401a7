#pragma once
// MIMPI WRD scripts (.wrd): the older text scripts of the PC-98 MIDI scene,
// karaoke lyrics and pictures on an emulated PC-98 screen. The script is
// compiled into timed actions when the song's division is first known (its
// bars come from the song file beside the script, else 4/4), then run on a
// MimpiScreen and shown 640 x 400 in the middle of the 640 x 480 picture.

#include "plugins/dswrd/WrdScript.h"
#include "plugins/dswrd/mimpi/MimpiCompiler.h"
#include "plugins/dswrd/mimpi/MimpiScreen.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace velmora::wrd {

class MimpiScript final : public WrdScript {
public:
    // `song`: the timing of the song (division, signatures, length) when
    // known; the script's `processTo` scales it to the division it is given.
    MimpiScript(std::vector<uint8_t> bytes, std::unique_ptr<WrdFiles> files, WrdLog log,
                std::optional<SongTiming> song);
    ~MimpiScript() override;

    void processTo(uint32_t tick, uint32_t tpq) override;
    void restart() override;
    void seekTo(uint32_t tick, uint32_t tpq) override;
    const uint32_t* picture() const override { return picture_.data(); }
    bool takeChanged() override { return std::exchange(changed_, false); }

    // For tests: the compiled actions (after the first processTo) and the screen.
    const std::vector<MimpiAction>& actions() const { return compiled_.actions; }
    const MimpiScreen& screen() const { return screen_; }

private:
    class Pictures;
    void Compile(uint32_t tpq);
    void RunTo(uint32_t tick);
    void Present();

    std::vector<uint8_t> bytes_;
    std::unique_ptr<WrdFiles> files_;
    WrdLog log_;
    std::optional<SongTiming> song_;
    std::unique_ptr<Pictures> pictures_;
    MimpiScreen screen_;

    uint32_t compiledTpq_ = 0;
    CompiledScript compiled_;
    size_t next_ = 0;         // the first action not yet run
    uint32_t reached_ = 0;    // the tick the script was last run to
    std::vector<uint32_t> picture_;
    bool changed_ = true;
};

// The opener of the kind table: any bytes of a .wrd file.
std::unique_ptr<WrdScript> OpenMimpiScript(std::vector<uint8_t> bytes, std::unique_ptr<WrdFiles> files, WrdLog log);

}  // namespace velmora::wrd
