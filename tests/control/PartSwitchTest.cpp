#include "control/PartSwitch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

namespace velmora {
namespace {

using Msg = std::tuple<int, int, int>;

struct RecordingPort {
    std::vector<Msg> sent;
};

class RecordingLabels : public PartLabelView {
public:
    void setPartLabelColour(int index, uint32_t rgb) override { colour[index] = rgb; }
    std::map<int, uint32_t> colour;
};

class PartSwitchTest : public testing::Test {
protected:
    PartSwitchTest() {
        for (int ch = 1; ch <= kChannels; ++ch) state.partEnabled[ch] = -1;
    }
    void Sound(int ch, int note) {
        state.noteMatrix[ch][note] = -1;
        state.activeNotes[ch].fetch_add(1);
        state.activeTotal.fetch_add(1);
    }
    bool Enabled(int ch) const { return state.partEnabled[ch].load() == -1; }
    void Press(int index, LampButton button) { PartSwitch(index, button, target); }

    ChannelState state;
    Value32 solo{kNoSolo};
    RecordingPort port;
    RecordingLabels labels;
    PartSwitchTarget target{state, solo,
                            [this](uint8_t s, uint8_t d1, uint8_t d2) { port.sent.emplace_back(s, d1, d2); },
                            labels};
};

TEST_F(PartSwitchTest, MutingReleasesSoundingNotesInAscendingOrder) {
    Sound(4, 72);
    Sound(4, 0);  // note 0 is a note like any other
    Sound(4, 35);
    Sound(5, 60);  // another channel is left alone

    Press(3, LampButton::Left);

    EXPECT_THAT(port.sent, testing::ElementsAre(Msg{0x93, 0, 0}, Msg{0x93, 35, 0}, Msg{0x93, 72, 0}));
    EXPECT_FALSE(Enabled(4));
    EXPECT_EQ(labels.colour[3], kPartLabelMuted);
    EXPECT_EQ(state.activeNotes[4].load(), 0);
    EXPECT_EQ(state.activeTotal.load(), 1);
    for (int n : {0, 35, 72}) EXPECT_EQ(state.noteMatrix[4][n].load(), 0) << n;
    EXPECT_EQ(state.noteMatrix[5][60].load(), -1);
}

TEST_F(PartSwitchTest, SecondLeftPressRestoresAndSendsNothing) {
    Press(0, LampButton::Left);
    EXPECT_TRUE(port.sent.empty());  // a silent channel has nothing to release
    EXPECT_EQ(labels.colour[0], kPartLabelMuted);

    Sound(1, 60);  // the dispatcher would not mark it, but nothing is sent on un-mute anyway
    Press(0, LampButton::Left);
    EXPECT_TRUE(Enabled(1));
    EXPECT_EQ(labels.colour[0], kPartLabelEnabled);
    EXPECT_TRUE(port.sent.empty());
    EXPECT_EQ(solo.load(), kNoSolo);
}

TEST_F(PartSwitchTest, SoloMovesAndReleasesTheOthers) {
    Sound(1, 40);
    Sound(5, 41);
    Press(2, LampButton::Right);  // solo channel 3
    EXPECT_EQ(solo.load(), 2);
    EXPECT_THAT(port.sent, testing::ElementsAre(Msg{0x90, 40, 0}, Msg{0x94, 41, 0}));
    for (int ch = 1; ch <= kChannels; ++ch) EXPECT_EQ(Enabled(ch), ch == 3) << ch;
    EXPECT_EQ(state.activeTotal.load(), 0);

    Press(4, LampButton::Middle);  // solo channel 5
    EXPECT_EQ(solo.load(), 4);
    for (int ch = 1; ch <= kChannels; ++ch) EXPECT_EQ(Enabled(ch), ch == 5) << ch;
    EXPECT_EQ(labels.colour[4], kPartLabelEnabled);
    EXPECT_EQ(labels.colour[2], kPartLabelMuted);

    port.sent.clear();
    Press(4, LampButton::Right);  // the soloed channel again: everything back on
    EXPECT_EQ(solo.load(), kNoSolo);
    for (int ch = 1; ch <= kChannels; ++ch) EXPECT_TRUE(Enabled(ch)) << ch;
    for (int i = 0; i < kChannels; ++i) EXPECT_EQ(labels.colour[i], kPartLabelEnabled) << i;
    EXPECT_TRUE(port.sent.empty());
}

TEST_F(PartSwitchTest, LeftPressAfterSoloKeepsTheSolo) {
    Press(2, LampButton::Right);
    Press(6, LampButton::Left);
    EXPECT_TRUE(Enabled(7));
    EXPECT_TRUE(Enabled(3));
    EXPECT_FALSE(Enabled(1));
    EXPECT_EQ(solo.load(), 2);
}

TEST_F(PartSwitchTest, WithoutAPortTheMarksAreClearedAllTheSame) {
    Sound(2, 64);
    PartSwitchTarget closed{state, solo, nullptr, labels};  // no port open
    PartSwitch(1, LampButton::Left, closed);
    EXPECT_EQ(state.noteMatrix[2][64].load(), 0);
    EXPECT_EQ(state.activeTotal.load(), 0);
}

}  // namespace
}  // namespace velmora
