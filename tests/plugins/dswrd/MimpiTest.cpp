// MIMPI WRD scripts: where each line lands in the song, what the PC-98
// screen shows, MAG pictures, and seeking.
#include "plugins/dswrd/mimpi/MagImage.h"
#include "plugins/dswrd/mimpi/MimpiCompiler.h"
#include "plugins/dswrd/mimpi/MimpiScreen.h"
#include "plugins/dswrd/mimpi/MimpiScript.h"
#include "plugins/dswrd/mimpi/SongBars.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velmora::wrd {
namespace {

std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// "tick text" for every text action, "tick NL" for line ends.
std::vector<std::string> TextSchedule(const CompiledScript& script) {
    std::vector<std::string> out;
    for (const MimpiAction& a : script.actions) {
        if (a.op == MimpiOp::Text) out.push_back(std::to_string(a.tick) + " " + a.text);
        if (a.op == MimpiOp::Newline) out.push_back(std::to_string(a.tick) + " NL");
    }
    return out;
}

SongTiming FourFour() { return SongTiming{480, {}, UINT32_MAX}; }

TEST(MimpiTiming, WorkedExampleGivesItsTickTable) {
    const std::string script =
        "@STARTUP(427);\r\n@COLOR(23);\r\n@LOCATE(1,1);\r\nHello\r\nWorld\r\n@WAIT(4,48);\r\nThird\r\n"
        "@WMODE(11,1);\r\nAB|CD|_E;\r\n";
    CompiledScript c = CompileMimpi(Bytes(script), FourFour());
    EXPECT_EQ(TextSchedule(c), (std::vector<std::string>{"0 Hello", "0 NL", "1920 World", "1920 NL", "6240 Third",
                                                          "6240 NL", "8160 A", "8400 B", "8640 CD", "9120 E"}));
    EXPECT_EQ(c.actions.front().op, MimpiOp::Startup);
    EXPECT_EQ(c.actions.front().args[0], 427);
}

struct TimingCase {
    const char* name;
    std::string script;
    std::vector<std::string> schedule;
};

class MimpiTimingCases : public ::testing::TestWithParam<TimingCase> {};

TEST_P(MimpiTimingCases, PlacesEveryLine) {
    SongTiming timing = FourFour();
    timing.signatures = {{0, 4, 4}, {3840, 3, 4}};  // two bars of 4/4, then 3/4
    EXPECT_EQ(TextSchedule(CompileMimpi(Bytes(GetParam().script), timing)), GetParam().schedule);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MimpiTimingCases,
    ::testing::Values(
        // Without @STARTUP (version 0) a line holding @WAIT costs no step.
        TimingCase{"WaitLineIsFreeInVersionZero", "@WAIT(2)\nA;\n", {"1920 A"}},
        TimingCase{"WaitLineCostsAStepInVersion400", "@STARTUP(400);\n@WAIT(2)\nA;\n", {"3840 A"}},
        // Bars of 3/4 from the third bar on; @OFFSET moves every later @WAIT.
        TimingCase{"WaitCountsBarsThroughSignatures", "@STARTUP(427);\n@WAIT(4,24);\nA;\n", {"5520 A"}},
        TimingCase{"OffsetShiftsLaterWaits", "@STARTUP(427);\n@OFFSET(1);\n@WAIT(2);\nA;\n", {"3840 A"}},
        // A 3/4 bar per empty line once the cursor is past the change.
        TimingCase{"OneBarPerLine", "@STARTUP(427);\n\n\n\nA;\n", {"0 NL", "1920 NL", "3840 NL", "5280 A"}},
        // The step in force where the line starts is spent by a @WMODE line in version 400.
        TimingCase{"WmodeLineKeepsTheOldStepIn400", "@STARTUP(400);\n@WMODE(23);\n@WMODE(11)\nA;\n", {"480 A"}},
        TimingCase{"WmodeLineTakesTheNewStepIn427", "@STARTUP(427);\n@WMODE(23);\n@WMODE(11)\nA;\n", {"240 A"}},
        // '\' prints the next character, an escape sequence takes no time.
        TimingCase{"CharacterModeEscapes", "@STARTUP(427);\n@WMODE(11,1);\n\\_\x1B[31mB\n",
                   {"0 _", "240 \x1B[31m", "240 B", "480 NL"}},
        // A Shift-JIS pair is one character.
        TimingCase{"CharacterModeCountsKanjiAsOne", "@STARTUP(427);\n@WMODE(11,1);\n\x88\xA4X;\n",
                   {"0 \x88\xA4", "240 X"}},
        // Nothing runs before what was written above it, and @END ends the script.
        TimingCase{"NoActionRunsBeforeTheOneAbove", "@STARTUP(427);\n\nA;\n@WAIT(1);\nB;\n@END\nC\n",
                   {"0 NL", "1920 A", "1920 B"}}),
    [](const ::testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

TEST(MimpiTiming, LooseCommandNamesAndArgumentForms) {
    // A misspelt name is taken by its known prefix; @LOCATE(y;x) has the row first.
    CompiledScript c = CompileMimpi(Bytes("@STARTUP(427);@WAITS(2);@LOCATE(5;9);@gscreen(0.1);@PAL(#3,F00,0F0)\n"),
                                    FourFour());
    std::map<MimpiOp, const MimpiAction*> by;
    for (const MimpiAction& a : c.actions) by[a.op] = &a;
    ASSERT_TRUE(by.count(MimpiOp::Locate));
    EXPECT_EQ(by[MimpiOp::Locate]->tick, 1920u);
    EXPECT_EQ(by[MimpiOp::Locate]->args[0], 9);
    EXPECT_EQ(by[MimpiOp::Locate]->args[1], 5);
    EXPECT_EQ(by[MimpiOp::GScreen]->args[1], 1);
    EXPECT_EQ(by[MimpiOp::Pal]->args[0], 3);
    EXPECT_EQ(by[MimpiOp::Pal]->args[1], 0xF00);
    EXPECT_EQ(by[MimpiOp::Pal]->args[3], kDefault);
}

// ---- MAG pictures ----

// A MAG file from its parts: 16 colours G, R, B; flag A bits, flag B bytes, pixel bytes.
std::vector<uint8_t> MakeMag(int x0, int y0, int x1, int y1, const std::vector<uint8_t>& flagA,
                             const std::vector<uint8_t>& flagB, const std::vector<uint8_t>& pixels,
                             uint8_t mode = 0) {
    std::vector<uint8_t> f = {'M', 'A', 'K', 'I', '0', '2', ' ', ' ', 0, 0, 0, 0};
    f.insert(f.end(), 18, ' ');
    f.insert(f.end(), {'t', 'e', 's', 't', 0x1A});
    size_t header = f.size();
    auto u16 = [&](int v) { f.push_back(uint8_t(v)); f.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](size_t v) { for (int i = 0; i < 4; ++i) f.push_back(uint8_t(v >> (8 * i))); };
    f.insert(f.end(), {0, 0, 0, mode});
    u16(x0); u16(y0); u16(x1); u16(y1);
    size_t a = 32 + 48, b = a + flagA.size(), p = b + flagB.size();
    u32(a); u32(b); u32(flagB.size()); u32(p); u32(pixels.size());
    for (int i = 0; i < 16; ++i) f.insert(f.end(), {uint8_t(i << 4), uint8_t((15 - i) << 4), 0x80});
    EXPECT_EQ(f.size(), header + 32 + 48);
    f.insert(f.end(), flagA.begin(), flagA.end());
    f.insert(f.end(), flagB.begin(), flagB.end());
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
}

TEST(MagImage, DecodesRawUnitsAndCopies) {
    // 8 x 3 at (9, 2): the left edge falls to 8. Line 0 is raw; line 1 sets
    // flags 4/4 (copy from the line above); line 2 keeps them (flag A bit 0).
    std::vector<uint8_t> mag = MakeMag(9, 2, 15, 4, {0b01000000}, {0x44}, {0x12, 0x34, 0x56, 0x78});
    PictureResult r = DecodeMag(mag);
    ASSERT_TRUE(r.picture) << r.error;
    const MagPicture& p = *r.picture;
    EXPECT_EQ(p.x0, 8);
    EXPECT_EQ(p.y0, 2);
    ASSERT_EQ(p.width, 8);
    ASSERT_EQ(p.height, 3);
    const std::vector<uint8_t> row = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::vector<uint8_t>(p.pixels.begin() + y * 8, p.pixels.begin() + y * 8 + 8), row) << "line " << y;
    // Colour 3 was stored as G 3, R 12, B 8.
    EXPECT_EQ((*p.palette)[3], (Rgb12{12, 3, 8}));
}

TEST(MagImage, DamagedFilesGiveAReasonOrBlack) {
    std::vector<uint8_t> mag = MakeMag(0, 0, 7, 1, {0}, {}, {0x11, 0x11});
    mag.resize(mag.size() - 1);  // the last pixel byte is missing: black there
    PictureResult cut = DecodeMag(mag);
    ASSERT_TRUE(cut.picture);
    EXPECT_EQ(cut.picture->pixels[3], 0);
    EXPECT_FALSE(DecodeMag(MakeMag(0, 0, 7, 0, {}, {}, {}, 0x80)).picture);  // 256 colours
    EXPECT_FALSE(DecodeMag(MakeMag(0, 0, 60000, 60000, {}, {}, {})).picture);
    EXPECT_FALSE(DecodeMag(Bytes("MAKI02  no header")).picture);
    for (size_t size = 6; size < 9; ++size) {  // the signature and less than the machine code after it
        std::vector<uint8_t> shortFile = {'M', 'A', 'K', 'I', '0', '2', 0x1A, 0x00};
        shortFile.resize(size);
        EXPECT_FALSE(DecodeMag(shortFile).picture) << size << " bytes";
    }
    EXPECT_FALSE(DecodePho(Bytes("short")).picture);
}

// ---- the screen ----

class NoPictures final : public PictureSource {
public:
    std::map<std::string, MagPicture> pictures;
    const MagPicture* Load(std::string_view name, Kind) override {
        auto it = pictures.find(std::string(name));
        return it == pictures.end() ? nullptr : &it->second;
    }
    const MagPicture* DefaultPicture() override { return nullptr; }
    void AddSearchFolder(std::string_view) override {}
};

// Every glyph a full block, so a cell's pixels show its colour.
class BlockGlyphs final : public TextGlyphs {
public:
    bool HalfWidth(uint8_t code, uint8_t rows[16]) const override {
        std::fill(rows, rows + 16, uint8_t(code == ' ' ? 0 : 0xFF));
        return true;
    }
    bool FullWidth(uint16_t, uint16_t rows[16]) const override {
        std::fill(rows, rows + 16, uint16_t(0xFFFF));
        return true;
    }
};

class MimpiScreenTest : public ::testing::Test {
protected:
    // Runs a script on the screen as it stands; a script without @STARTUP
    // does not reset it (the compiler would start it with one).
    void Run(const std::string& script) {
        bool startup = script.find("@STARTUP") != std::string::npos;
        for (const MimpiAction& a : CompileMimpi(Bytes(script), FourFour()).actions)
            if (startup || a.op != MimpiOp::Startup) screen.Run(a);
    }
    uint32_t Shown(int x, int y) {
        std::vector<uint32_t> argb(640 * 480);
        screen.Render(argb.data(), 640, BlockGlyphs());
        return argb[size_t(y) * 640 + size_t(x)];
    }
    NoPictures pictures;
    MimpiScreen screen{pictures, nullptr};
};

TEST_F(MimpiScreenTest, TextWrapsAtColumn80AndScrollsAtRow25) {
    Run("@STARTUP(427);\n@LOCATE(80,25);\n\x1B[33mA\x88\xA4;\n");
    // 'A' fills the last cell; the kanji wraps to a new line, which scrolls the screen up.
    EXPECT_EQ(screen.CellAt(79, 23).code, 'A');
    EXPECT_EQ(screen.CellAt(0, 24).kind, MimpiScreen::kDoubleLeft);
    EXPECT_EQ(screen.CellAt(1, 24).kind, MimpiScreen::kDoubleRight);
    EXPECT_EQ(screen.CursorColumn(), 2);
    EXPECT_EQ(Shown(79 * 8, 40 + 23 * 16), 0xFFFFFF00u);  // ESC[33m: yellow
}

TEST_F(MimpiScreenTest, EscapeSequencesMoveClearAndColour) {
    Run("@STARTUP(427);\nABCDEF;\n\x1B[1;3H\x1B[K\x1B[5;10H\x1B[41mX\x1B[0mY\x1B[s\x1B[20;1H\x1B[uZ;\n");
    EXPECT_EQ(screen.CellAt(1, 0).code, 'B');
    EXPECT_EQ(screen.CellAt(2, 0).kind, MimpiScreen::kEmpty);  // cleared to the end of the line
    EXPECT_EQ(screen.CellAt(9, 4).attribute & MimpiScreen::kReverse, MimpiScreen::kReverse);
    EXPECT_EQ(screen.CellAt(11, 4).code, 'Z');                // the saved cursor came back
    // Reverse red paints the cell and leaves the block glyph's strokes as holes.
    EXPECT_EQ(Shown(9 * 8 + 3, 40 + 4 * 16 + 3), 0xFF000000u);
    // A reverse space is a block of colour.
    Run("@TCLS(1,1,2,1,41,0);\n");
    EXPECT_EQ(screen.CellAt(0, 0).code, ' ');
    EXPECT_EQ(Shown(3, 40 + 3), 0xFFFF0000u);
}

TEST_F(MimpiScreenTest, PaletteDigitsAreGreenRedBlueAndFadesStepTwelveTimes) {
    Run("@STARTUP(427);@PAL(F00,0F0,00F);@PAL(#1,000,000,000)\n");
    EXPECT_EQ(screen.Slot(0)[0], (Rgb12{0, 15, 0}));
    EXPECT_EQ(screen.Slot(0)[1], (Rgb12{15, 0, 0}));
    EXPECT_EQ(Shown(0, 40), 0xFF00FF00u);  // index 0 everywhere, now green
    EXPECT_EQ(Shown(0, 39), 0xFF000000u);  // the band above the screen stays black

    // @FADE(0,1,23): over (23+1)/24 quarter notes, 480 ticks, in 12 steps of 40.
    MimpiAction fade;
    fade.op = MimpiOp::Fade;
    fade.tick = 1000;
    fade.args[0] = 0; fade.args[1] = 1; fade.args[2] = 480;
    screen.Run(fade);
    screen.AdvanceFade(1000 + 239);  // 5 steps of 12 done
    EXPECT_EQ(screen.Slot(0)[0].g, 15 - 15 * 5 / 12);
    screen.AdvanceFade(1480);
    EXPECT_EQ(screen.Slot(0)[0], (Rgb12{0, 0, 0}));
}

TEST_F(MimpiScreenTest, MagModesAndPlaneMask) {
    MagPicture picture;
    picture.x0 = 16;
    picture.y0 = 8;
    picture.width = 8;
    picture.height = 1;
    picture.pixels.assign(8, 0x0F);
    Palette16 palette{};
    palette[15] = {1, 2, 3};
    picture.palette = palette;
    pictures.pictures["PIC.MAG"] = picture;

    Run("@STARTUP(427);@GSCREEN(1,0);@MAG(PIC.MAG,,,,1)\n");
    EXPECT_EQ(screen.Pixel(1, 16, 8), 0x0F);  // drawn on page 1 at its own place
    EXPECT_EQ(screen.Slot(19)[15], (Rgb12{1, 2, 3}));
    EXPECT_EQ(screen.Slot(17)[15], (Rgb12{1, 2, 3}));
    EXPECT_NE(screen.Slot(0)[15], (Rgb12{1, 2, 3}));  // stored, not shown

    Run("@GCLS(3)\n");  // only planes 1 and 2 are cleared
    EXPECT_EQ(screen.Pixel(1, 16, 8), 0x0C);
    // A missing picture is skipped; the line is clipped and drawn through the plane mask.
    Run("@MAG(MISSING.MAG);@GMODE(3);@GLINE(0,0,9999,0,5,0)\n");
    EXPECT_EQ(screen.Pixel(1, 639, 0), 0x01);
}

// ---- the whole script ----

class MemoryFiles final : public WrdFiles {
public:
    std::map<std::string, std::vector<uint8_t>> files;
    std::optional<std::vector<uint8_t>> read(std::string_view name) override {
        auto it = files.find(std::string(name));
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    std::string scriptPath() const override { return "/songs/SONG.WRD"; }
};

TEST(MimpiScript, SeekingEitherWayShowsWhatPlayingThroughShows) {
    std::string text = "@STARTUP(427);\n@COLOR(31);\n";
    for (int bar = 0; bar < 40; ++bar)
        text += "@PAL(" + std::string(bar % 2 ? "F00" : "0F0") + ");\n\x1B[2JLine " + std::to_string(bar) + "\n";
    auto make = [&] {
        return std::make_unique<MimpiScript>(std::vector<uint8_t>(text.begin(), text.end()),
                                             std::make_unique<MemoryFiles>(), nullptr, std::nullopt);
    };
    auto through = make();
    for (uint32_t tick = 0; tick <= 20 * 1920; tick += 480) through->processTo(tick, 480);
    std::vector<uint32_t> expected(through->picture(), through->picture() + kPicturePixels);

    auto forward = make();
    forward->seekTo(20 * 1920, 480);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), forward->picture()));

    auto backward = make();
    backward->processTo(35 * 1920, 480);
    backward->processTo(20 * 1920, 480);  // an earlier tick rewinds
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), backward->picture()));
    EXPECT_EQ(backward->screen().CellAt(5, 0).code, '2');

    backward->restart();
    EXPECT_EQ(backward->screen().CellAt(5, 0).code, '0');
}

TEST(MimpiScript, BarsComeFromTheSongBesideTheScript) {
    // A song of division 96 in 3/4: the second line starts at bar 2 = 288 of its ticks.
    const uint8_t smf[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                           'M', 'T', 'r', 'k', 0, 0, 0, 12, 0, 0xFF, 0x58, 4, 3, 2, 24, 8, 0, 0xFF, 0x2F, 0};
    std::optional<SongTiming> bars = ReadSongBars(smf);
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->signatures.size(), 1u);
    EXPECT_EQ(bars->signatures[0].numerator, 3);

    auto files = std::make_unique<MemoryFiles>();
    files->files["SONG.mid"] = std::vector<uint8_t>(std::begin(smf), std::end(smf));
    std::string text = "@STARTUP(427);\nA\nB\n";
    auto script = OpenMimpiScript(std::vector<uint8_t>(text.begin(), text.end()), std::move(files), nullptr);
    auto* mimpi = dynamic_cast<MimpiScript*>(script.get());
    ASSERT_NE(mimpi, nullptr);
    mimpi->processTo(0, 480);  // the host counts in 480: the bar is 1440 of its ticks
    EXPECT_EQ(TextSchedule({mimpi->actions(), {}})[2], "1440 B");
}

}  // namespace
}  // namespace velmora::wrd
