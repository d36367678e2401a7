// The synthesizer rendering into memory with the system's GM SoundFont;
// skipped where none is installed.

#include "platform/OfflineSynth.h"
#include "platform/WavWriter.h"

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace velmora {
namespace {

class OfflineSynthTest : public testing::Test {
protected:
    void SetUp() override {
        if (FindSoundFont({}).empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
        std::string error;
        synth_ = OfflineSynth::Create(SynthConfig{}, error);
        ASSERT_TRUE(synth_) << error;
    }

    // Peak of the next `ms` milliseconds of audio.
    float peak(int ms) {
        const size_t frames = FramesBetween(0, uint64_t(ms) * 1000, synth_->sampleRate());
        std::vector<float> l(frames), r(frames);
        synth_->render(frames, l.data(), r.data());
        float p = 0;
        for (size_t i = 0; i < frames; ++i) p = std::max({p, std::fabs(l[i]), std::fabs(r[i])});
        return p;
    }

    std::unique_ptr<OfflineSynth> synth_;
};

TEST_F(OfflineSynthTest, SilentUntilANoteStartsAndAgainAfterReset) {
    EXPECT_LT(peak(50), 1e-5f);
    synth_->send(0xC0, 0, 0);
    synth_->send(0x90, 60, 100);
    EXPECT_GT(peak(100), 0.01f);
    synth_->reset();
    peak(2000);  // the release tail
    EXPECT_LT(peak(50), 1e-4f);
}

TEST_F(OfflineSynthTest, SixteenBitRenderIsInterleavedStereo) {
    synth_->send(0x90, 64, 120);
    std::vector<int16_t> pcm(2 * 4410, 0);
    synth_->renderInterleaved16(4410, pcm.data());
    int maxAbs = 0;
    for (int16_t s : pcm) maxAbs = std::max(maxAbs, std::abs(int(s)));
    EXPECT_GT(maxAbs, 300);
}

struct ResetCase {
    const char* name;
    std::vector<uint8_t> sysex;
    BankMode mode;
};

// The reset's own name rather than its bytes, in test listings.
void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }

class ModuleResets : public OfflineSynthTest, public testing::WithParamInterface<ResetCase> {};

TEST_P(ModuleResets, SwitchTheBankMode) {
    // Start from the other modes, so each reset must really switch.
    const std::vector<uint8_t> gm{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const std::vector<uint8_t> xg{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    synth_->sendLong(GetParam().mode == BankMode::Xg ? gm : xg);
    peak(1);
    synth_->sendLong(GetParam().sysex);
    peak(1);
    EXPECT_EQ(synth_->bankMode(), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(
    All, ModuleResets,
    testing::Values(ResetCase{"GmOn", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, BankMode::Gm},
                    ResetCase{"GsReset", {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}, BankMode::Gs},
                    ResetCase{"GsSystemMode2", {0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0x00, 0x7F, 0x01, 0x00, 0xF7}, BankMode::Gs},
                    ResetCase{"XgOnDevice1", {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}, BankMode::Xg},
                    ResetCase{"XgOnDevice2", {0xF0, 0x43, 0x11, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}, BankMode::Xg}),
    [](const auto& info) { return std::string(info.param.name); });

// What instrument a program change after bank select gets in each mode, read
// back from the synthesizer. FluidR3 has bank 8 program 4 ("Detuned EP 1").
TEST(SynthCoreBanks, BankSelectFollowsTheMode) {
    if (FindSoundFont({}).empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    std::string error;
    auto core = SynthCore::Create(SynthConfig{}, error);
    ASSERT_TRUE(core) << error;
    const auto bankAfter = [&](int channel, std::vector<std::vector<uint8_t>> msgs) {
        for (auto& m : msgs) core->apply(m[0] == 0xF0 ? MidiMessageKind::Long : MidiMessageKind::Short, m);
        fluid_preset_t* p = fluid_synth_get_channel_preset(core->synth(), channel);
        return p ? fluid_preset_get_banknum(p) : -1;
    };
    const std::vector<uint8_t> gm{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const std::vector<uint8_t> gs{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    const std::vector<uint8_t> xg{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};

    EXPECT_EQ(bankAfter(0, {gm, {0xB0, 0, 8}, {0xC0, 4}}), 0) << "GM ignores bank select";
    EXPECT_EQ(bankAfter(0, {gs, {0xB0, 0, 8}, {0xB0, 32, 3}, {0xC0, 4}}), 8) << "GS: controller 0 is the bank";
    EXPECT_EQ(bankAfter(9, {gs, {0xB0 | 9, 0, 8}, {0xC0 | 9, 0}}), 128) << "GS: channel 10 stays drums";
    // Channel 11 (part block A) made a drum part, then a normal part again.
    const std::vector<uint8_t> rhythm11{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x1A, 0x15, 0x02, 0x0F, 0xF7};
    const std::vector<uint8_t> normal11{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x1A, 0x15, 0x00, 0x11, 0xF7};
    EXPECT_EQ(bankAfter(10, {gs, rhythm11, {0xCA, 0}}), 128) << "GS: a rhythm part plays drums";
    EXPECT_EQ(bankAfter(10, {{0xBA, 0, 8}, {0xCA, 4}}), 128) << "GS: a rhythm part ignores bank select";
    EXPECT_EQ(bankAfter(10, {normal11, {0xBA, 0, 8}, {0xCA, 4}}), 8) << "GS: back to a normal part";
    EXPECT_EQ(bankAfter(0, {xg, {0xB0, 0, 0}, {0xB0, 32, 8}, {0xC0, 4}}), 8) << "XG: controller 32 is the bank";
    EXPECT_EQ(bankAfter(1, {xg, {0xB1, 0, 127}, {0xC1, 0}}), 128) << "XG: bank 127 makes a drum channel";
    EXPECT_EQ(bankAfter(9, {xg, {0xB9, 0, 0}, {0xB9, 32, 0}, {0xC9, 0}}), 0) << "XG: bank 0 makes channel 10 melodic";
}

TEST(RecogniseModuleReset, IgnoresLookAlikes) {
    EXPECT_EQ(RecogniseModuleReset(std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x02, 0xF7}), ModuleReset::None)
        << "GM off";
    EXPECT_EQ(RecogniseModuleReset(std::vector<uint8_t>{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F}),
              ModuleReset::None)
        << "cut short";
    EXPECT_EQ(RecogniseModuleReset(std::vector<uint8_t>{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x00, 0x0F, 0xF7}),
              ModuleReset::None)
        << "a GS parameter, not the reset";
    EXPECT_EQ(RecogniseModuleReset(std::vector<uint8_t>{}), ModuleReset::None);
}

TEST(GsRhythmPartChannel, MapsPartBlocksToChannels) {
    const auto msg = [](uint8_t block, uint8_t value) {
        return std::vector<uint8_t>{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, block, 0x15, value, 0x00, 0xF7};
    };
    EXPECT_EQ(GsRhythmPartChannel(msg(0x11, 2)), 0);
    EXPECT_EQ(GsRhythmPartChannel(msg(0x19, 1)), 8);
    EXPECT_EQ(GsRhythmPartChannel(msg(0x10, 0)), 9);
    EXPECT_EQ(GsRhythmPartChannel(msg(0x1A, 2)), 10);
    EXPECT_EQ(GsRhythmPartChannel(msg(0x1F, 2)), 15);
    EXPECT_EQ(GsRhythmPartChannel(msg(0x1A, 3)), -1) << "no such map";
    EXPECT_EQ(GsRhythmPartChannel(msg(0x2A, 2)), -1) << "not a part block";
    auto cut = msg(0x1A, 2);
    cut.pop_back();
    EXPECT_EQ(GsRhythmPartChannel(cut), -1);
}

TEST(FramesBetween, StepsAddUpToTheWhole) {
    size_t sum = 0;
    for (uint64_t t = 0; t < 1'000'000; t += 5000) sum += FramesBetween(t, t + 5000, 44100);
    EXPECT_EQ(sum, 44100u);  // 200 steps of 5 ms (220.5 frames each)
    EXPECT_EQ(FramesBetween(10, 5, 44100), 0u);
}

TEST(ShortMessageLength, ByStatus) {
    EXPECT_EQ(ShortMessageLength(0x90), 3);
    EXPECT_EQ(ShortMessageLength(0xC5), 2);
    EXPECT_EQ(ShortMessageLength(0xDF), 2);
    EXPECT_EQ(ShortMessageLength(0xF0), 0);
    EXPECT_EQ(ShortMessageLength(0xF8), 1);
    EXPECT_EQ(ShortMessageLength(0x40), 0);
}

TEST(WavWriter, HeaderCarriesTheSizes) {
    const std::string path = testing::TempDir() + "/velmora-wav-test.wav";
    WavWriter wav;
    ASSERT_TRUE(wav.open(path, 44100)) << wav.error();
    std::vector<int16_t> frames(2 * 100, 7);
    ASSERT_TRUE(wav.write(frames.data(), 100));
    ASSERT_TRUE(wav.finish());

    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(file.size(), 44u + 400u);
    const auto expected = WavHeader(44100, 2, 400);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin()));
    EXPECT_EQ(std::memcmp(file.data() + 36, "data", 4), 0);
    EXPECT_EQ(file[40] | (file[41] << 8), 400);
    EXPECT_EQ(file[24] | (file[25] << 8) | (file[26] << 16), 44100);
    std::remove(path.c_str());
}

TEST(WavWriter, ReportsAFolderThatDoesNotExist) {
    WavWriter wav;
    EXPECT_FALSE(wav.open("/nonexistent-folder/x.wav", 44100));
    EXPECT_FALSE(wav.error().empty());
}

}  // namespace
}  // namespace velmora
