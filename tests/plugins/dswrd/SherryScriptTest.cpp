// The SherryWRD engine on scripts made here: timing, the machine model, each
// family of opcodes, and restart and seeks against playing through.

#include "plugins/dswrd/SherryScript.h"
#include "plugins/dswrd/WrdFont.h"
#include "tests/support/WrdFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace velmora::wrd {
namespace {

using fixtures::SryBuilder;

// Pixels of the finished picture are compared as 32-bit values with 0xFF on top, then red, green
// and blue. Palette entries are compared without that top byte, as in 0x643219, so these constants
// suit px() and not palette().
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlack = 0xFF000000u;

// Companion files from memory, by exact name.
class MemoryFiles final : public WrdFiles {
public:
    std::map<std::string, std::vector<uint8_t>> files;
    // Hands out a copy, so one stored file can be read again. A name that is not stored gives
    // nullopt and not an empty vector, which keeps a missing file apart from an empty one. Case is
    // not folded: a script has to name "PIC.PNG" byte for byte.
    std::optional<std::vector<uint8_t>> read(std::string_view name) override {
        auto it = files.find(std::string(name));
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
};

// Owns a script together with the messages it reports. The callback given to the script captures
// this object's address, so a ScriptRun has to stay where it was built and must not be moved.
struct ScriptRun {
    // Declared ahead of the script on purpose: members are built in order and destroyed in
    // reverse, so the log already exists if the script reports while being constructed, and still
    // exists while it is destroyed.
    std::vector<std::string> log;
    std::unique_ptr<SherryScript> script;
    explicit ScriptRun(std::vector<uint8_t> bytes, std::unique_ptr<WrdFiles> files = nullptr) {
        script = std::make_unique<SherryScript>(std::move(bytes), std::move(files),
                                                [this](const std::string& s) { log.push_back(s); });
    }
    SherryScript* operator->() { return script.get(); }
    // Reads the final colour, after the palette has been applied, from rows of kPictureWidth
    // pixels. There is no range check, so x and y must lie inside the picture. Use at() to see the
    // stored index instead.
    uint32_t px(int x, int y) const { return script->picture()[y * kPictureWidth + x]; }
    // The index of a pixel of virtual screen `id`.
    int at(uint16_t id, uint32_t x, uint32_t y) const {
        // A missing screen yields -1, which matches no palette index from 0 to 255, so an
        // expectation on it fails cleanly instead of following a null pointer.
        const SherryScript::Screen* s = script->screen(id);
        return s ? s->at(x, y) : -1;
    }
};

std::vector<uint8_t> ReadFixture(const std::string& name) {
    // Binary mode keeps the bytes as they are on platforms that translate line ends. A file that
    // cannot be opened reads as an empty vector, so the caller has to check ok() before trusting
    // the result.
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/tests/fixtures/wrd/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SherryScript, SyntheticVectorRedSquareTurnsGreenAfterOneQuarter) {
    ScriptRun r(ReadFixture("synthetic-test.sry"));
    ASSERT_TRUE(r->ok());
    EXPECT_EQ(r->timebase(), 48u);
    // The script counts 48 ticks to the quarter and the song 480, so one script tick is ten song
    // ticks and the change after one quarter falls on song tick 480. The tests at 479 and 480
    // stand on either side of it.
    r->processTo(0, 480);
    EXPECT_TRUE(r->takeChanged());
    EXPECT_EQ(r.px(10, 10), kRed);
    EXPECT_EQ(r.px(99, 99), kRed);
    EXPECT_EQ(r.px(9, 10), kBlack);
    EXPECT_EQ(r.px(100, 99), kBlack);
    EXPECT_EQ(r.px(639, 479), kBlack);
    // Kept by value, so the comparison after tick 480 is against the indices as they were at tick
    // 0.
    const std::vector<uint8_t> indices = r->realScreen();

    r->processTo(479, 480);
    // The call at tick 0 took the change flag and nothing falls due up to 479, so the flag has to
    // read false here.
    EXPECT_FALSE(r->takeChanged());
    EXPECT_EQ(r.px(50, 50), kRed);
    r->processTo(480, 480);
    EXPECT_TRUE(r->takeChanged());
    EXPECT_EQ(r.px(50, 50), kGreen);
    EXPECT_EQ(r.px(5, 5), kBlack);
    EXPECT_EQ(r->realScreen(), indices);  // the palette alone changed
    EXPECT_TRUE(r.log.empty());
}

TEST(SherryScript, TimesAreTheRunningTotalConvertedExactly) {
    // Timebase 7 against 480: seven deltas of 1 reach exactly one quarter
    // (480), where converting each delta on its own would reach 476.
    SryBuilder b(7);
    b.opening();
    // Each box overwrites the same pixel with its own number, so the pixel tells how many deltas
    // have come due. Six ticks are 6 * 480 / 7 = 411 and seven are exactly 480, hence 6 at tick
    // 479 and 7 at 480. Rounding each delta first would give 7 * 68 = 476 and show 7 too early.
    for (int i = 1; i <= 7; ++i) b.at(1, SryBuilder::Box(0, 0xFF, 0, 0, 0, 0, static_cast<uint8_t>(i)));
    ScriptRun r(b.bytes());
    r->processTo(479, 480);
    EXPECT_EQ(r.at(0, 0, 0), 6);
    r->processTo(480, 480);
    EXPECT_EQ(r.at(0, 0, 0), 7);
}

TEST(SherryScript, WithoutATimebaseScriptTicksAreSongTicks) {
    // With timebase 0 there is no ratio to convert by, so the delta of 100 falls on song tick 100
    // although the song runs at 96 to the quarter.
    SryBuilder b(0);
    b.opening().at(100, SryBuilder::Box(0, 0xFF, 0, 0, 0, 0, 5));
    ScriptRun r(b.bytes());
    r->processTo(99, 96);
    EXPECT_EQ(r.at(0, 0, 0), 0);
    r->processTo(100, 96);
    EXPECT_EQ(r.at(0, 0, 0), 5);
}

TEST(SherryScript, DeltasBeforeTheFirstStartDoNotCount) {
    SryBuilder b(48);
    // The setup is spelled out here because the start command itself has to carry the delta of
    // 500. Were that delta counted, the box would stand at 548 script ticks, song tick 5480, and
    // not at 480.
    b.at(500, SryBuilder::Start()).cmd(SryBuilder::PalNew(0)).cmd(SryBuilder::ScrNew(0, 8, 8, 0));
    b.at(48, SryBuilder::Box(0, 0xFF, 0, 0, 0, 0, 9));
    ScriptRun r(b.bytes());
    r->processTo(479, 480);
    EXPECT_EQ(r.at(0, 0, 0), 0);
    r->processTo(480, 480);
    EXPECT_EQ(r.at(0, 0, 0), 9);
}

TEST(SherryScript, HeaderPacketsAreSettingsNeverDrawing) {
    // 0x61 (info texts) and 0x25 in the header would be a copy and a screen
    // in the data block; neither may reach the machine.
    SryBuilder b(48);
    // Three zero-ended texts, which info() joins with " / ". The log is checked to be empty at the
    // end, so none of these header packets may be reported as a fault either.
    b.header({0x61, 'T', 'i', 't', 'l', 'e', 0, 'A', 0, 'D', 0});
    b.header({0x25, 7, 0, 16, 0, 16, 0, 3});
    b.header({0x7F, 1, 2, 3});
    b.opening();
    ScriptRun r(b.bytes());
    r->processTo(0, 480);
    EXPECT_EQ(r->screen(7), nullptr);
    EXPECT_NE(r->screen(0), nullptr);
    EXPECT_EQ(r->info(), "Title / A / D");
    EXPECT_TRUE(r.log.empty());
}

TEST(SherryScript, ATruncatedFileKeepsWhatCameBefore) {
    SryBuilder b(48);
    b.opening().cmd(SryBuilder::Box(0, 0xFF, 0, 0, 3, 3, 4)).cmd(SryBuilder::Box(0, 0xFF, 4, 4, 5, 5, 6));
    std::vector<uint8_t> bytes = b.bytes(false);
    bytes.resize(bytes.size() - 3);  // the last box cut short
    ScriptRun r(bytes);
    // A cut tail does not invalidate the file: ok() stays true, the complete box before the cut
    // draws its 4, and the cut box draws nothing and leaves a message in the log.
    ASSERT_TRUE(r->ok());
    r->processTo(0, 480);
    EXPECT_EQ(r.at(0, 2, 2), 4);
    EXPECT_EQ(r.at(0, 4, 4), 0);
    EXPECT_FALSE(r.log.empty());
}

TEST(SherryScript, NotASherryFile) {
    ScriptRun r(std::vector<uint8_t>{'S', 'h', 'e', 'r', 'r', 'y'});
    EXPECT_FALSE(r->ok());
    std::vector<uint8_t> none;
    // The factory answers unusable bytes with a null pointer, whereas a directly constructed
    // SherryScript exists and says so through ok(). Callers of the factory test the pointer.
    EXPECT_EQ(OpenSherryScript(none, nullptr, {}), nullptr);
}

// ---- plane masks and drawing ----------------------------------------------

struct MaskCase {
    // The rule is after = (colour & mask) | (before & ~mask). For before F0, colour 0C and mask 0F
    // that is 0C | F0 = FC. Mask 00 therefore leaves the pixel as it was.
    uint8_t before, colour, mask, after;
};

class PlaneMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(PlaneMask, WritesOnlyTheMaskedBits) {
    const MaskCase c = GetParam();
    SryBuilder b(48);
    // The masked box covers 1..2 inside a larger one of 0..3, so the corners at 0 and 3 show that
    // nothing outside the second box was touched.
    b.opening().cmd(SryBuilder::Box(0, 0xFF, 0, 0, 3, 3, c.before)).cmd(SryBuilder::Box(0, c.mask, 1, 1, 2, 2, c.colour));
    ScriptRun r(b.bytes());
    r->processTo(0, 480);
    EXPECT_EQ(r.at(0, 1, 1), c.after);
    EXPECT_EQ(r.at(0, 2, 2), c.after);
    EXPECT_EQ(r.at(0, 0, 0), c.before);
    EXPECT_EQ(r.at(0, 3, 3), c.before);
}

INSTANTIATE_TEST_SUITE_P(Boxes, PlaneMask,
                         ::testing::Values(MaskCase{0x00, 0x5A, 0xFF, 0x5A}, MaskCase{0xF0, 0x0C, 0x0F, 0xFC},
                                           MaskCase{0x0F, 0xA0, 0xF0, 0xAF}, MaskCase{0x33, 0xFF, 0x00, 0x33},
                                           MaskCase{0xFF, 0x00, 0x81, 0x7E}),
                         [](const auto& info) {
                             char name[32];
                             // The mask is the whole of the test's name, and GoogleTest needs
                             // names to be unique within a suite. A new case that reuses a mask
                             // needs something more in its name.
                             std::snprintf(name, sizeof name, "Mask%02X", info.param.mask);
                             return std::string(name);
                         });

TEST(SherryScript, BoxCornersAreInclusiveAndNormalised) {
    SryBuilder b(48);
    // The corners are given in reverse, (20,12) before (10,10), so the box has to be put in order
    // before it is filled. Both corner pixels belong to it.
    b.opening().cmd(SryBuilder::Box(0, 0xFF, 20, 12, 10, 10, 1));
    ScriptRun r(b.bytes());
    r->processTo(0, 480);
    EXPECT_EQ(r.at(0, 10, 10), 1);
    EXPECT_EQ(r.at(0, 20, 12), 1);
    EXPECT_EQ(r.at(0, 21, 12), 0);
    EXPECT_EQ(r.at(0, 20, 13), 0);
    EXPECT_EQ(r.at(0, 9, 10), 0);
}

TEST(SherryScript, LinesVerticalHorizontalAndSloped) {
    SryBuilder s(48);
    s.opening();
    // Assembled by hand: opcode and screen, the plane mask, the coordinates as 16-bit values, and
    // the colour last. The vertical line takes x, y1, y2.
    std::vector<uint8_t> v = SryBuilder::Op(0x53, {0});
    v.push_back(0xFF);
    for (uint32_t x : {5u, 1u, 3u}) SryBuilder::U16(v, x);  // x 5, y 1..3
    v.push_back(2);
    s.cmd(v);
    // Horizontal: x1 10, y 7, x2 12.
    std::vector<uint8_t> h = SryBuilder::Op(0x54, {0});
    h.push_back(0xFF);
    for (uint32_t x : {10u, 7u, 12u}) SryBuilder::U16(h, x);
    h.push_back(3);
    s.cmd(h);
    std::vector<uint8_t> l = SryBuilder::Op(0x55, {0});
    l.push_back(0xFF);
    // An exact diagonal, so x and y step together and the expected pixels do not depend on how a
    // slope is rounded. Both end points are drawn.
    for (uint32_t x : {20u, 20u, 23u, 23u}) SryBuilder::U16(l, x);
    l.push_back(4);
    s.cmd(l);
    ScriptRun r(s.bytes());
    r->processTo(0, 480);
    for (int y = 1; y <= 3; ++y) EXPECT_EQ(r.at(0, 5, static_cast<uint32_t>(y)), 2);
    EXPECT_EQ(r.at(0, 5, 4), 0);
    for (int x = 10; x <= 12; ++x) EXPECT_EQ(r.at(0, static_cast<uint32_t>(x), 7), 3);
    EXPECT_EQ(r.at(0, 13, 7), 0);
    // Read the other way, the line would run from x 7 to 10 at y 12 and colour this pixel 3.
    EXPECT_EQ(r.at(0, 10, 12), 0);  // not the other reading (x1 10, x2 7, y 12)
    for (int i = 20; i <= 23; ++i) EXPECT_EQ(r.at(0, static_cast<uint32_t>(i), static_cast<uint32_t>(i)), 4);
    EXPECT_EQ(r.at(0, 24, 24), 0);
}

// ---- palettes --------------------------------------------------------------

std::vector<uint8_t> Merge(uint16_t p1, uint16_t p2, uint16_t out, uint8_t in1, uint8_t bits1, uint8_t out1, uint8_t in2,
                           uint8_t bits2, uint8_t out2, uint8_t pct1, uint8_t pct2) {
    // The three palette numbers go in through Op. After them come single bytes: three for each
    // source's bit field, then the two percentages.
    std::vector<uint8_t> p = SryBuilder::Op(0x42, {p1, p2, out});
    p.insert(p.end(), {in1, bits1, out1, in2, bits2, out2, pct1, pct2});
    return p;
}

TEST(SherryScript, PaletteMergeFadesAndLayers) {
    SryBuilder b(48);
    b.opening().cmd(SryBuilder::PalNew(1)).cmd(SryBuilder::PalNew(2));
    b.cmd(SryBuilder::PalSet(1, {0x01C86432u, 0x02FFFFFFu}));  // [1] = C8 64 32, [2] = white
    b.cmd(SryBuilder::PalSet(2, {0x01101010u, 0x03F0F0F0u}));
    b.cmd(Merge(1, 2, 3, 0, 8, 0, 0, 8, 0, 50, 0));  // palette 1 at half brightness
    b.cmd(Merge(1, 2, 4, 0, 2, 0, 2, 2, 2, 100, 100));  // two 2-bit layers
    b.cmd(Merge(1, 2, 5, 0, 8, 0, 0, 8, 0, 100, 100));  // sums saturate
    ScriptRun r(b.bytes());
    r->processTo(0, 480);
    const SherryScript::Palette* half = r->palette(3);
    ASSERT_NE(half, nullptr);
    // Each channel is scaled on its own and rounded down: C8 64 32 is 200 100 50, half of which is
    // 100 50 25, or 64 32 19. White gives 127.5 and so 7F. The second palette has 0 percent and
    // adds nothing.
    EXPECT_EQ((*half)[1], 0x643219u);
    EXPECT_EQ((*half)[2], 0x7F7F7Fu);
    const SherryScript::Palette* layers = r->palette(4);
    ASSERT_NE(layers, nullptr);
    // Index 0b0111: low layer 3 (palette 1 entry 3 = black), high layer 1
    // read as (i & 0b1100) >> 2 = 1 from palette 2: 0x101010.
    EXPECT_EQ((*layers)[0x07], 0x101010u);
    // Index 0b1001: layer one 1 (C86432), layer two (0b1000 >> 2) = 2: black.
    EXPECT_EQ((*layers)[0x09], 0xC86432u);
    // Index 0b0001 0000 lies outside both fields and keeps its black.
    EXPECT_EQ((*layers)[0x10], 0u);
    const SherryScript::Palette* sum = r->palette(5);
    ASSERT_NE(sum, nullptr);
    // Channels are added separately: C8 + 10 = D8, 64 + 10 = 74, 32 + 10 = 42. Entry 3 is black in
    // palette 1, so the sum there is palette 2's F0F0F0 alone.
    EXPECT_EQ((*sum)[1], 0xD87442u);
    EXPECT_EQ((*sum)[3], 0xF0F0F0u);
}

TEST(SherryScript, PaletteCopiesWholeMaskedAndPaired) {
    SryBuilder b(48);
    // The top byte of each word is the entry number and the other three are its colour, so this
    // sets entries 0, 1 and 9. Entry 0 is made non-black so that a mask that wrongly lets it
    // through shows up.
    b.opening().cmd(SryBuilder::PalNew(1)).cmd(SryBuilder::PalSet(1, {0x00010101u, 0x01020202u, 0x09030303u}));
    b.cmd(SryBuilder::Op(0x43, {1, 2}));
    std::vector<uint8_t> mask = SryBuilder::Op(0x44, {1, 3});
    // One bit for each of the 256 entries, lowest bit first: entry e is bit e % 8 of byte e / 8.
    // Entry 9 is thus bit 1 of byte 1, value 0x02.
    std::vector<uint8_t> bitmap(32, 0);
    bitmap[0] = 0x02;  // entry 1
    bitmap[1] = 0x02;  // entry 9
    mask.insert(mask.end(), bitmap.begin(), bitmap.end());
    b.cmd(mask);
    std::vector<uint8_t> pairs = SryBuilder::Op(0x45, {1, 4});
    // Each pair is target then source: entry 5 takes entry 9 and entry 6 takes entry 1. Entry 9 of
    // the target is in no pair as a target, so it is expected to stay black.
    pairs.insert(pairs.end(), {5, 9, 6, 1});
    b.cmd(pairs);
    ScriptRun r(b.bytes());
    r->processTo(0, 480);
    EXPECT_EQ((*r->palette(2))[9], 0x030303u);
    EXPECT_EQ((*r->palette(3))[0], 0u);
    EXPECT_EQ((*r->palette(3))[1], 0x020202u);
    EXPECT_EQ((*r->palette(3))[9], 0x030303u);
    EXPECT_EQ((*r->palette(4))[5], 0x030303u);
    EXPECT_EQ((*r->palette(4))[6], 0x020202u);
    EXPECT_EQ((*r->palette(4))[9], 0u);
}

// ---- copies ----------------------------------------------------------------

std::vector<uint8_t> Copy(uint8_t op, uint16_t src, uint16_t dst, uint8_t mask, uint8_t transparent,
                          std::initializer_list<uint32_t> rect) {
    std::vector<uint8_t> p = SryBuilder::Op(op, {src, dst});
    p.push_back(mask);
    // This is a switch, 0 or 1, and not an index: the index to leave out belongs to the source
    // screen. The rectangle that follows is the two inclusive source corners and then the target's
    // top left corner.
    p.push_back(transparent);
    for (uint32_t v : rect) SryBuilder::U16(p, v);
    return p;
}

TEST(SherryScript, CopyHonoursTheSourcesTransparentIndex) {
    SryBuilder b(48);
    // A new screen is filled with its transparent index, so the two pixels not drawn below, x 0
    // and 2, hold 9. The plain copy carries that 9 over, while the transparent copy leaves the
    // target's 2 in its place.
    b.opening().cmd(SryBuilder::ScrNew(1, 4, 1, 9));
    b.cmd(SryBuilder::Box(1, 0xFF, 1, 0, 1, 0, 5)).cmd(SryBuilder::Box(1, 0xFF, 3, 0, 3, 0, 6));
    b.cmd(SryBuilder::Box(0, 0xFF, 0, 0, 20, 2, 2));
    b.cmd(Copy(0x61, 1, 0, 0xFF, 1, {0, 0, 3, 0, 10, 1}));  // transparent 9 kept out
    b.cmd(Copy(0x61, 1, 0, 0xFF, 0, {0, 0, 3, 0, 10, 2}));  // plain copy
    ScriptRun r(b.bytes());
    r->processTo(0, 480);
    EXPECT_EQ(r.at(0, 10, 1), 2);
    EXPECT_EQ(r.at(0, 11, 1), 5);
    EXPECT_EQ(r.at(0, 12, 1), 2);
    EXPECT_EQ(r.at(0, 13, 1), 6);
    EXPECT_EQ(r.at(0, 10, 2), 9);
    EXPECT_EQ(r.at(0, 11, 2), 5);
}

TEST(SherryScript, WideCopiesMatchThePixelRuleForEveryMaskAndTransparency) {
    // Rows of 21 pixels (whole groups of eight and a tail) of varied indices,
    // the source's transparent index 9 among them.
    constexpr int kW = 21, kH = 3;
    // The first condition puts the transparent index at x 11, 10 and 9 in rows 0, 1 and 2, inside
    // the second group of eight, so a group with mixed pixels is covered.
    auto srcAt = [](int x, int y) { return static_cast<uint8_t>((x * 37 + y * 11) % 13 == 4 ? 9 : (x * 29 + y * 7) & 0xFF); };
    auto dstAt = [](int x, int y) { return static_cast<uint8_t>((x * 5 + y * 3 + 0x55) & 0xFF); };
    for (uint8_t mask : {0xFF, 0x0F, 0xA5, 0x00})
        for (uint8_t transparent : {0, 1}) {
            SryBuilder b(48);
            b.opening().cmd(SryBuilder::ScrNew(1, kW, kH, 9));
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    b.cmd(SryBuilder::Box(1, 0xFF, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(x),
                                          static_cast<uint16_t>(y), srcAt(x, y)));
                    b.cmd(SryBuilder::Box(0, 0xFF, static_cast<uint16_t>(x + 3), static_cast<uint16_t>(y + 2),
                                          static_cast<uint16_t>(x + 3), static_cast<uint16_t>(y + 2), dstAt(x, y)));
                }
            b.cmd(Copy(0x61, 1, 0, mask, transparent, {0, 0, kW - 1, kH - 1, 3, 2}));
            ScriptRun r(b.bytes());
            r->processTo(0, 480);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const uint8_t v = srcAt(x, y), d = dstAt(x, y);
                    // Transparency is decided on the whole source index before the mask is
                    // applied. At x 1, y 0 the source is 1D and the target 5A; mask 0F gives 0D |
                    // 50 = 5D.
                    const int want = transparent && v == 9 ? d : ((v & mask) | (d & ~mask)) & 0xFF;
                    ASSERT_EQ(r.at(0, static_cast<uint32_t>(x + 3), static_cast<uint32_t>(y + 2)), want)
                        << "mask " << int(mask) << " transparent " << int(transparent) << " at " << x << "," << y;
                }
        }
}

TEST(SherryScript, CopyWithinOneScreenOverlapsSafely) {
    SryBuilder b(48);
    b.opening();
    for (uint16_t x = 0; x < 6; ++x) b.cmd(SryBuilder::Box(0, 0xFF, x, 0, x, 0, static_cast<uint8_t>(x + 1)));
    // Source 0..4 and target 1..5 share four pixels. Copying in place from left to right would
    // read pixels already overwritten and spread the first 1 over the whole row.
    b.cmd(Copy(0x61, 0, 0, 0xFF, 0, {0, 0, 4, 0, 1, 0}));  // shift right by one
    ScriptRun r(b.bytes());
    r->processTo(0, 480);
    const int want[] = {1, 1, 2, 3, 4, 5};
    for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(r.at(0, x, 0), want[x]) << x;
}

TEST(SherryScript, PatternCopyIsPhasedToTheSource) {
    // Pattern 3 x 1: bits 101. Copied from source x 1..6 to target x 10..15:
    // source x 1 uses pattern bit 1 (0), x 2 bit 2 (1), x 3 bit 0 (1), ...
    SryBuilder b(48);
    b.opening().cmd(SryBuilder::ScrNew(1, 8, 1, 0)).cmd(SryBuilder::Box(1, 0xFF, 0, 0, 7, 0, 7));
    std::vector<uint8_t> p = Copy(0x62, 1, 0, 0xFF, 0, {1, 0, 6, 0, 10, 0});
    // Pattern width, height, then its rows with the leftmost pixel in the highest bit: A0 starts
    // 101. Counting the pattern from the left edge of the copied area instead of from source x 0
    // would give 7 0 7 7 0 7.
    p.insert(p.end(), {3, 1, 0xA0});
    b.cmd(p);
    ScriptRun r(b.bytes());
    r->processTo(0, 480);
    const int want[] = {0, 7, 7, 0, 7, 7};
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(r.at(0, 10 + i, 0), want[i]) << i;
}

// ---- text ------------------------------------------------------------------

std::vector<uint8_t> Text(uint8_t mode, uint8_t fg, uint8_t bg, uint16_t x, uint16_t y, const std::string& s) {
    std::vector<uint8_t> p = SryBuilder::Op(0x51, {0});
    // Mask, mode and the two colours are single bytes, the position is two 16-bit values, and a
    // zero byte ends the text. Mode bit 1 draws the glyph's pixels in fg and bit 2 the rest of the
    // cell in bg; 3 does both.
    p.insert(p.end(), {0xFF, mode, fg, bg});
    SryBuilder::U16(p, x);
    SryBuilder::U16(p, y);
    p.insert(p.end(), s.begin(), s.end());
    p.push_back(0);
    return p;
}

TEST(SherryScript, TextDrawsTheFontsGlyphPixels) {
    const WrdFont& font = TheWrdFont();
    // The glyphs come from a font installed on the machine, so without it there is nothing to
    // compare and the test is skipped, not failed.
    if (!font.loaded()) GTEST_SKIP() << "xfonts-shinonome is not installed";
    // "A", then 亜 (Shift-JIS 88 9F), then half-width ｱ (B1).
    SryBuilder b(48);
    b.opening().cmd(Text(3, 1, 2, 8, 32, "A\x88\x9F\xB1"));
    ScriptRun r(b.bytes());
    r->processTo(0, 480);
    const Glyph glyphs[] = {font.single('A'), font.pair(0x88, 0x9F), font.single(0xB1)};
    int penX = 8, lit = 0;
    for (const Glyph& g : glyphs) {
        ASSERT_TRUE(g.present);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < g.width; ++x) {
                // A row keeps its leftmost pixel in bit 15 whatever the glyph's width, so a glyph
                // 8 pixels wide uses bits 15 to 8.
                const bool on = (g.rows[static_cast<size_t>(y)] >> (15 - x)) & 1;
                lit += on;
                EXPECT_EQ(r.at(0, static_cast<uint32_t>(penX + x), static_cast<uint32_t>(32 + y)), on ? 1 : 2);
            }
        penX += g.width;
    }
    // The expected pixels come from the same font as the drawn ones, so blank glyphs would match
    // themselves. This makes sure there was something to draw.
    EXPECT_GT(lit, 40);
    EXPECT_EQ(penX, 8 + 8 + 16 + 8);
    EXPECT_EQ(r.at(0, static_cast<uint32_t>(penX), 32), 0);  // nothing past the text
    EXPECT_EQ(r.at(0, 8, 31), 0);
}

TEST(SherryScript, TextModeBitsChooseGlyphAndCellPixels) {
    if (!TheWrdFont().loaded()) GTEST_SKIP() << "xfonts-shinonome is not installed";
    const Glyph g = TheWrdFont().single('H');
    for (uint8_t mode : {0, 1, 2}) {
        SryBuilder b(48);
        // The cell is filled with 9 first, a colour used by neither fg nor bg, so pixels the mode
        // leaves alone can be told from drawn ones. Mode 0 must leave the whole cell at 9.
        b.opening().cmd(SryBuilder::Box(0, 0xFF, 0, 0, 7, 15, 9)).cmd(Text(mode, 1, 2, 0, 0, "H"));
        ScriptRun r(b.bytes());
        r->processTo(0, 480);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool on = (g.rows[static_cast<size_t>(y)] >> (15 - x)) & 1;
                const int want = on ? (mode & 1 ? 1 : 9) : (mode & 2 ? 2 : 9);
                ASSERT_EQ(r.at(0, static_cast<uint32_t>(x), static_cast<uint32_t>(y)), want) << int(mode);
            }
    }
}

TEST(SherryScript, ShiftJisPairsMapToJisRowAndCell) {
    int row = 0, cell = 0;
    ASSERT_TRUE(SjisToJis(0x81, 0x40, row, cell));
    // Row and cell are packed into one number so that a single comparison checks both. For 88 9F,
    // lead 88 covers rows 15 and 16, and trail bytes from 9F up belong to the second, starting at
    // cell 1: 1601.
    EXPECT_EQ(row * 100 + cell, 101);  // ideographic space
    ASSERT_TRUE(SjisToJis(0x88, 0x9F, row, cell));
    EXPECT_EQ(row * 100 + cell, 1601);  // 亜
    ASSERT_TRUE(SjisToJis(0x82, 0xA0, row, cell));
    EXPECT_EQ(row * 100 + cell, 402);  // あ
    ASSERT_TRUE(SjisToJis(0xEA, 0xA4, row, cell));
    EXPECT_EQ(row * 100 + cell, 8406);  // the last JIS X 0208 kanji
    EXPECT_FALSE(SjisToJis(0xF0, 0x40, row, cell));  // user area
    EXPECT_FALSE(SjisToJis(0x81, 0x7F, row, cell));
}

// ---- the skip bit, faults --------------------------------------------------

TEST(SherryScript, OptionalPacketsRunInTimeAndAreDroppedWhenFarBehind) {
    // An optional box at tick 480, a plain one beside it, the next frame at 960.
    SryBuilder b(48);
    b.opening();
    std::vector<uint8_t> optional = SryBuilder::Box(0, 0xFF, 0, 0, 0, 0, 3);
    // The top bit of the opcode byte marks a packet as optional; the lower seven bits still name
    // the operation.
    optional[0] |= 0x80;
    b.at(48, optional).cmd(SryBuilder::Box(0, 0xFF, 1, 0, 1, 0, 4));
    b.at(48, SryBuilder::Box(0, 0xFF, 2, 0, 2, 0, 5));
    const std::vector<uint8_t> bytes = b.bytes();
    struct Case {
        std::vector<uint32_t> ticks;
        int pixel0;
    };
    const Case cases[] = {
        {{480}, 3},             // on time
        {{0, 960}, 3},          // one quarter behind: still run
        {{0, 961}, 0},          // further behind, with a later frame due: dropped
        {{0, 480, 961}, 3},     // already run in its own update
    };
    for (const Case& c : cases) {
        ScriptRun r(bytes);
        // The ticks of one case go to the same script in order, so a case describes how the
        // updates were spaced. The optional box is due at 480: an update at 960 is exactly one
        // quarter late and keeps it, while 961 is past that limit.
        for (uint32_t t : c.ticks) r->processTo(t, 480);
        EXPECT_EQ(r.at(0, 0, 0), c.pixel0) << c.ticks.back();
        EXPECT_EQ(r.at(0, 1, 0), 4);  // the plain packet always runs
    }
    // The last frame due is shown whole, however late.
    SryBuilder last(48);
    // No frame follows this one, so dropping its box would leave the final picture incomplete for
    // good.
    last.opening().at(48, optional);
    ScriptRun r(last.bytes());
    r->processTo(100000, 480);
    EXPECT_EQ(r.at(0, 0, 0), 3);
}

TEST(SherryScript, FaultsAreLoggedAndTheScriptGoesOn) {
    SryBuilder b(48);
    b.opening();
    b.cmd(SryBuilder::Box(9, 0xFF, 0, 0, 1, 1, 1));          // no screen 9
    b.cmd(SryBuilder::PalShow(9));                            // no palette 9
    b.cmd(SryBuilder::Box(0, 0xFF, 630, 470, 700, 500, 2));   // past the edge: clipped
    b.cmd(SryBuilder::PngLoad(1, 1, "NOPE.PNG"));             // no such picture
    // Clearing the top bit gives 0x19, so the packet counts as a plain one and cannot be dropped
    // as optional.
    b.cmd({0x99 & 0x7F});                                     // an unknown opcode
    b.cmd(Copy(0x61, 0, 0, 0xFF, 0, {600, 0, 700, 0, 0, 0}));
    b.cmd(SryBuilder::Box(0, 0xFF, 0, 0, 0, 0, 3));           // still runs
    ScriptRun r(b.bytes());
    r->processTo(0, 480);
    EXPECT_EQ(r.at(0, 639, 479), 2);
    EXPECT_EQ(r.at(0, 629, 469), 0);
    EXPECT_EQ(r.at(0, 0, 0), 3);
    EXPECT_EQ(r->screen(1), nullptr);
    // One message at least for each of the six faulty commands, the clipped box and the copy
    // reaching past the source's edge included. The last box being drawn shows that none of them
    // stopped the script.
    EXPECT_GE(r.log.size(), 6u);
}

TEST(SherryScript, ScreenMemoryHasALimit) {
    SryBuilder b(48);
    b.opening();
    // At one byte a pixel each of these asks for almost 4 GiB, and there are eighty. They must be
    // refused without ending the script, which the box after them proves.
    for (uint16_t id = 1; id <= 80; ++id) b.cmd(SryBuilder::ScrNew(id, 65535, 65535, 0));
    b.cmd(SryBuilder::Box(0, 0xFF, 0, 0, 0, 0, 3));
    ScriptRun r(b.bytes());
    r->processTo(0, 480);
    EXPECT_EQ(r->screen(1), nullptr);
    EXPECT_EQ(r.at(0, 0, 0), 3);
}

TEST(SherryScript, AHeavyScriptRunsOnOverSeveralUpdates) {
    // Twelve copies of a 4096 x 4096 screen onto itself, one pixel down and
    // right each, are each over one update's work: one runs per update.
    SryBuilder b(48);
    b.opening().cmd(SryBuilder::ScrNew(1, 4096, 4096, 0)).cmd(SryBuilder::Box(1, 0xFF, 0, 0, 0, 0, 5));
    for (int i = 0; i < 12; ++i) b.cmd(Copy(0x61, 1, 1, 0xFF, 0, {0, 0, 4095, 4095, 1, 1}));
    b.cmd(SryBuilder::Box(0, 0xFF, 0, 0, 0, 0, 7));
    ScriptRun r(b.bytes());
    // Checked before the first processTo, because construction may already run part of the first
    // instant. It must not run all of it.
    EXPECT_LT(r->position(), r->commandCount()) << "the first instant ran whole at once";
    int updates = 0;
    // Every update has to move the position forward, or the assertion ends the test; the cap of
    // 100 bounds the loop in case progress is far too slow.
    for (size_t before = r->position(); r->position() < r->commandCount() && updates < 100; before = r->position()) {
        r->processTo(0, 480);
        ++updates;
        ASSERT_GT(r->position(), before) << "an update that did nothing";
    }
    EXPECT_EQ(r->position(), r->commandCount());
    // Twelve copies at one per update, with a little room for work already done during
    // construction.
    EXPECT_GE(updates, 10);
    EXPECT_EQ(r.at(0, 0, 0), 7);
    // Each copy read its rows before writing over them.
    EXPECT_EQ(r.at(1, 12, 12), 5);
    EXPECT_EQ(r.at(1, 13, 13), 0);
    EXPECT_EQ(r.at(1, 1, 0), 0);
}

TEST(SherryScript, ScreensBeyondTheLargestAreRefused) {
    SryBuilder b(48);
    b.opening().cmd(SryBuilder::ScrNew(1, 4096, 4096, 0)).cmd(SryBuilder::ScrNew(2, 8192, 8192, 0));
    // 65535 * 257 is 16,842,495 pixels, only slightly more than the 4096 * 4096 = 16,777,216
    // accepted above, so this case sits close to the limit and with very unequal sides.
    b.cmd(SryBuilder::ScrNew(3, 65535, 257, 0));
    ScriptRun r(b.bytes());
    // Filling the large screen may use up an update's work, so several updates are given for the
    // later commands to be reached.
    for (int i = 0; i < 4; ++i) r->processTo(0, 480);
    EXPECT_NE(r->screen(1), nullptr);
    EXPECT_EQ(r->screen(2), nullptr);
    EXPECT_EQ(r->screen(3), nullptr);
}

// ---- pictures --------------------------------------------------------------

TEST(SherryScript, PngPicturesKeepTheirIndicesAndBringTheirPalette) {
    const auto dir = std::filesystem::temp_directory_path() / ("velmora-wrd-png-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "p.png").string();
    // The last list holds the alpha values: entry 0 is opaque and entry 1 fully transparent, which
    // is why the screen's transparent index is expected to be 1.
    ASSERT_TRUE(fixtures::WritePalettePng(path, 3, 2, {0, 1, 2, 2, 1, 0}, {0x000000, 0x112233, 0xAABBCC}, {0xFF, 0x00}));
    std::ifstream in(path, std::ios::binary);
    auto files = std::make_unique<MemoryFiles>();
    files->files["PIC.PNG"] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The bytes are in memory by now, so the script can get the picture only through its WrdFiles.
    // The process id in the folder's name keeps parallel test runs from removing each other's
    // files.
    std::filesystem::remove_all(dir);

    SryBuilder b(48);
    // Entry 255 starts out white so that loading a picture with three colours can be seen to clear
    // the entries beyond them.
    b.opening().cmd(SryBuilder::PalNew(5)).cmd(SryBuilder::PalSet(5, {0xFFFFFFFFu}));
    b.cmd(SryBuilder::PngLoad(3, 5, "PIC.PNG"));
    ScriptRun r(b.bytes(), std::move(files));
    r->processTo(0, 480);
    const SherryScript::Screen* s = r->screen(3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 3u);
    EXPECT_EQ(s->height, 2u);
    EXPECT_EQ(s->at(1, 0), 1);
    EXPECT_EQ(s->at(0, 1), 2);
    EXPECT_EQ(s->transparent, 1);  // the first fully transparent entry
    const SherryScript::Palette& pal = *r->palette(5);
    EXPECT_EQ(pal[1], 0x112233u);
    EXPECT_EQ(pal[2], 0xAABBCCu);
    EXPECT_EQ(pal[255], 0u);  // the tail is cleared
}

TEST(SherryScript, ScreensAndCachedPicturesShareOneBudget) {
    // A 100 x 100 picture is 10 000 bytes as a screen and 10 000 in the
    // cache; a budget of 25 000 holds the first load, and the second screen
    // pushes the cache out rather than going over.
    const auto dir = std::filesystem::temp_directory_path() / ("velmora-wrd-budget-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "p.png").string();
    ASSERT_TRUE(fixtures::WritePalettePng(path, 100, 100, std::vector<uint8_t>(10000, 1), {0x000000, 0xFFFFFF}, {}));
    std::ifstream in(path, std::ios::binary);
    auto files = std::make_unique<MemoryFiles>();
    files->files["PIC.PNG"] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove_all(dir);

    SryBuilder b(48);
    // opening() is left out because its 640 x 480 screen would take 307,200 bytes and exceed the
    // small budget by itself.
    b.cmd(SryBuilder::Start()).cmd(SryBuilder::PalNew(0)).cmd(SryBuilder::PngLoad(1, 0, "PIC.PNG"));
    b.at(48, SryBuilder::ScrNew(2, 100, 100, 0));
    SherryScript script(b.bytes(), std::move(files), {}, 25000);
    script.processTo(0, 48);
    ASSERT_NE(script.screen(1), nullptr);
    EXPECT_EQ(script.heldBytes(), 20000u);
    script.processTo(48, 48);
    ASSERT_NE(script.screen(2), nullptr);
    // The total is the same as before but made up differently: first a screen and the cached
    // picture, now two screens. Keeping the cache as well would come to 30,000.
    EXPECT_EQ(script.heldBytes(), 20000u) << "the screens and the cache together went over the budget";
}

// ---- restart and seeks -----------------------------------------------------

// A script of many frames: boxes, fades through merges, optional steps.
std::vector<uint8_t> BusyScript() {
    SryBuilder b(48);
    b.opening().cmd(SryBuilder::PalNew(1)).cmd(SryBuilder::PalSet(0, {0x01FF0000u, 0x0200FF00u, 0x030000FFu}));
    b.cmd(SryBuilder::PalNew(9)).cmd(SryBuilder::ScrNew(1, 64, 64, 0));
    // A delta of 12 at timebase 48 is a quarter of a beat, so at 480 to the quarter the frames
    // fall on 120, 240 and so on up to 7200.
    for (int i = 0; i < 60; ++i) {
        b.at(12, SryBuilder::Box(1, 0xFF, static_cast<uint16_t>(i), 0, static_cast<uint16_t>(i + 3), 63,
                                 static_cast<uint8_t>(1 + i % 3)));
        std::vector<uint8_t> fade = Merge(0, 9, 1, 0, 8, 0, 0, 8, 0, static_cast<uint8_t>(40 + i), 0);
        // Every second fade is optional, so a seek may drop some that steady playing runs. Each
        // fade rebuilds palette 1 from palette 0, so a dropped one leaves no trace once a later
        // fade has run.
        if (i % 2) fade[0] |= 0x80;
        b.cmd(fade);
        b.cmd(SryBuilder::PalShow(1));
        b.cmd(Copy(0x61, 1, 0, 0xFF, 0, {0, 0, 63, 63, static_cast<uint32_t>(i * 8), 100}));
        b.cmd(SryBuilder::ShowAll(0));
    }
    return b.bytes();
}

std::vector<uint32_t> Picture(const WrdScript& s) { return {s.picture(), s.picture() + kPicturePixels}; }

// Updates at `tick` until the script has nothing more to do there: a seek
// or rewind whose work is over one update's budget takes several.
void Settle(SherryScript& s, uint32_t tick, uint32_t tpq) {
    // Stops when an update leaves the position unchanged. It compares for a difference and not for
    // growth because a rewind moves the position back; SIZE_MAX makes sure the first update runs.
    for (size_t before = SIZE_MAX; before != s.position();) {
        before = s.position();
        s.processTo(tick, tpq);
    }
}

TEST(SherryScript, RestartAndSeeksGiveThePictureOfPlayingThrough) {
    constexpr uint32_t kTpq = 480;  // a frame every 120 song ticks
    for (uint32_t target : {0u, 600u, 3000u, 10000u}) {
        ScriptRun played(BusyScript());
        for (uint32_t t = 0; t <= target; t += 120) played->processTo(t, kTpq);
        // Steps of 120 end at 9960 for the target 10000, so this call brings the script to the
        // very tick the others are compared at.
        played->processTo(target, kTpq);

        ScriptRun sought(BusyScript());
        sought->seekTo(target, kTpq);
        Settle(*sought.script, target, kTpq);
        EXPECT_EQ(Picture(*sought.script), Picture(*played.script)) << "forward to " << target;

        ScriptRun back(BusyScript());
        // 12000 lies beyond the last frame at 7200, so the whole script has come due before the
        // jump back.
        back->processTo(12000, kTpq);
        back->processTo(target, kTpq);  // before the last command run: rewinds
        Settle(*back.script, target, kTpq);
        EXPECT_EQ(Picture(*back.script), Picture(*played.script)) << "back to " << target;
    }
    ScriptRun played(BusyScript());
    played->processTo(5000, kTpq);
    played->restart();
    // Left without any update: restart() has to give the picture of a script that has just been
    // built.
    ScriptRun fresh(BusyScript());
    EXPECT_EQ(Picture(*played.script), Picture(*fresh.script)) << "restart";
}

}  // namespace
}  // namespace velmora::wrd
