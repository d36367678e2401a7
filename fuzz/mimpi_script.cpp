// MIMPI WRD scripts: any bytes compile to actions that run on the screen and
// paint without a crash or a read out of bounds. The first bytes choose the
// song's division and a time signature; every picture a script names is the
// input itself read as a MAG file.
#include "plugins/dswrd/mimpi/MimpiCompiler.h"
#include "plugins/dswrd/mimpi/MimpiScreen.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace velmora::wrd;

class InputPictures final : public PictureSource {
public:
    explicit InputPictures(std::span<const uint8_t> bytes) : mag_(DecodeMag(bytes)) {}
    const MagPicture* Load(std::string_view, Kind) override { return mag_.picture ? &*mag_.picture : nullptr; }
    const MagPicture* DefaultPicture() override { return Load({}, Kind::Mag); }
    void AddSearchFolder(std::string_view) override {}

private:
    PictureResult mag_;
};

class NoGlyphs final : public TextGlyphs {
public:
    bool HalfWidth(uint8_t code, uint8_t rows[16]) const override {
        for (int i = 0; i < 16; ++i) rows[i] = code;
        return true;
    }
    bool FullWidth(uint16_t sjis, uint16_t rows[16]) const override {
        for (int i = 0; i < 16; ++i) rows[i] = sjis;
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SongTiming timing;
    if (size >= 3) {
        timing.ticksPerQuarter = uint32_t(data[0]) * 8;
        timing.signatures.push_back({uint32_t(data[1]) * 97, uint8_t(data[2] % 9), uint8_t(1u << (data[2] % 5))});
    }
    std::span<const uint8_t> input(data, size);
    CompiledScript script = CompileMimpi(input, timing);
    InputPictures pictures(input);
    MimpiScreen screen(pictures, nullptr);
    for (const MimpiAction& a : script.actions) {
        screen.AdvanceFade(a.tick);
        screen.Run(a);
    }
    screen.AdvanceFade(UINT32_MAX);
    static std::vector<uint32_t> picture(640 * 480);
    screen.Render(picture.data(), 640, NoGlyphs());
    return 0;
}
