/*
 * Checks how presses on a part's lamp mute, restore or solo it. The recording classes take the
 * place of the playback side and the labels: one keeps the enabled flags, the solo index and a log
 * of mutes, the other the last colour set for a part. Press() runs the switch against both, and
 * the tests then compare flags, colours and log. Parts are indexed from 0, so index 2 is channel
 * 3.
 */
#include "control/PartSwitch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

namespace velmora {
namespace {

class RecordingParts final : public PartControls {
public:
    // `enabled{}` starts as all false, while the tests count on every part being on at first.
    RecordingParts() { enabled.fill(true); }
    bool partEnabled(int index) const override { return enabled[static_cast<size_t>(index)]; }
    void setPartEnabled(int index, bool on) override {
        enabled[static_cast<size_t>(index)] = on;
        // Logs the request even if the part is already off, so the log's size counts calls and not
        // changes.
        if (!on) muted.push_back(index);
    }
    int32_t soloPart() const override { return solo; }
    void setSoloPart(int32_t index) override { solo = index; }

    std::array<bool, kChannels> enabled{};
    std::vector<int> muted;  // every mute asked for, in order
    int32_t solo = kNoSolo;
};

class RecordingLabels : public PartLabelView {
public:
    void setPartLabelColour(int index, uint32_t rgb) override { colour[index] = rgb; }
    std::map<int, uint32_t> colour;
};

class PartSwitchTest : public testing::Test {
protected:
    bool Enabled(int index) const { return parts.partEnabled(index); }
    void Press(int index, LampButton button) { PartSwitch(index, button, target); }

    RecordingParts parts;
    RecordingLabels labels;
    PartSwitchTarget target{parts, labels};
};

TEST_F(PartSwitchTest, LeftPressMutesOnlyThatPart) {
    Press(3, LampButton::Left);

    EXPECT_THAT(parts.muted, testing::ElementsAre(3));
    for (int i = 0; i < kChannels; ++i) EXPECT_EQ(Enabled(i), i != 3) << i;
    EXPECT_EQ(labels.colour[3], kPartLabelMuted);
    EXPECT_EQ(parts.solo, kNoSolo);
}

TEST_F(PartSwitchTest, SecondLeftPressRestores) {
    Press(0, LampButton::Left);
    EXPECT_EQ(labels.colour[0], kPartLabelMuted);

    Press(0, LampButton::Left);
    EXPECT_TRUE(Enabled(0));
    EXPECT_EQ(labels.colour[0], kPartLabelEnabled);
    EXPECT_THAT(parts.muted, testing::ElementsAre(0)) << "un-muting mutes nothing";
    EXPECT_EQ(parts.solo, kNoSolo);
}

TEST_F(PartSwitchTest, SoloMovesAndMutesTheOthers) {
    Press(2, LampButton::Right);  // solo channel 3
    EXPECT_EQ(parts.solo, 2);
    for (int i = 0; i < kChannels; ++i) EXPECT_EQ(Enabled(i), i == 2) << i;
    EXPECT_EQ(parts.muted.size(), size_t{kChannels - 1});

    Press(4, LampButton::Middle);  // solo channel 5
    EXPECT_EQ(parts.solo, 4);
    for (int i = 0; i < kChannels; ++i) EXPECT_EQ(Enabled(i), i == 4) << i;
    EXPECT_EQ(labels.colour[4], kPartLabelEnabled);
    EXPECT_EQ(labels.colour[2], kPartLabelMuted);

    // Emptied so that the last check sees this press alone: leaving the solo must not mute a part
    // on the way.
    parts.muted.clear();
    Press(4, LampButton::Right);  // the soloed channel again: everything back on
    EXPECT_EQ(parts.solo, kNoSolo);
    for (int i = 0; i < kChannels; ++i) EXPECT_TRUE(Enabled(i)) << i;
    for (int i = 0; i < kChannels; ++i) EXPECT_EQ(labels.colour[i], kPartLabelEnabled) << i;
    EXPECT_TRUE(parts.muted.empty());
}

TEST_F(PartSwitchTest, LeftPressAfterSoloKeepsTheSolo) {
    Press(2, LampButton::Right);
    // The solo has switched part 6 off, so this press turns it back on beside part 2. Part 0 stays
    // muted and the solo index is kept.
    Press(6, LampButton::Left);
    EXPECT_TRUE(Enabled(6));
    EXPECT_TRUE(Enabled(2));
    EXPECT_FALSE(Enabled(0));
    EXPECT_EQ(parts.solo, 2);
}

}  // namespace
}  // namespace velmora
