#include "control/KnobPositions.h"
#include "playback/OutputFilters.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct EqCase {
    const char* name;
    int top;
    int gain;
};

void PrintTo(const EqCase& c, std::ostream* os) { *os << "top " << c.top << ", gain " << c.gain; }

class EqGainFromTopTest : public testing::TestWithParam<EqCase> {};

TEST_P(EqGainFromTopTest, ReadsTheGain) { EXPECT_EQ(EqGainFromTop(GetParam().top), GetParam().gain); }

INSTANTIATE_TEST_SUITE_P(Stops, EqGainFromTopTest,
                         testing::Values(EqCase{"TopStop", 720, 128}, EqCase{"BottomStop", 2125, -128},
                                         EqCase{"ResetPlace", 1430, -1},
                                         EqCase{"RestoredZeroReadsTwo", 1412, 2},
                                         // 93 twips is exactly 17 gain steps: no float just under 17.
                                         EqCase{"ExactStep", 720 + 93, 111},
                                         EqCase{"OnePixelDown", 735, 126}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EqTopFromGain, PlacesKnobsForRestoredGains) {
    EXPECT_EQ(EqTopFromGain(0), 1412);
    EXPECT_EQ(EqTopFromGain(128), 714);   // one step above the top stop, as the rule gives
    EXPECT_EQ(EqTopFromGain(-128), 2109);
    EXPECT_EQ(EqTopFromGain(127), 720);
}

TEST(EqTopAfterDrag, StopsAtBothEnds) {
    EXPECT_EQ(EqTopAfterDrag(1412, 90, 90), 1412);
    EXPECT_EQ(EqTopAfterDrag(1412, 0, 2000), kEqTopMin);
    EXPECT_EQ(EqTopAfterDrag(1412, 5000, 0), kEqTopMax);
    EXPECT_EQ(EqTopAfterDrag(1412, 105, 90), 1427);
}

struct EffectCase {
    const char* name;
    int left;
    int value;
    const char* caption;
};

// The caption is left out: its leading blank is the point of some cases and
// reads as nothing in a test listing.
void PrintTo(const EffectCase& c, std::ostream* os) { *os << "left " << c.left << ", value " << c.value; }

class EffectValueFromLeftTest : public testing::TestWithParam<EffectCase> {};

TEST_P(EffectValueFromLeftTest, ReadsValueAndCaption) {
    const int v = EffectValueFromLeft(GetParam().left);
    EXPECT_EQ(v, GetParam().value);
    EXPECT_EQ(EffectCaption(v), GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(Bar, EffectValueFromLeftTest,
                         testing::Values(EffectCase{"LeftStop", 4920, 2, "-125"},
                                         EffectCase{"RightStop", 7490, 255, " 128"},
                                         // placed from 127 and read back unmoved: 129, not 127
                                         EffectCase{"PlacedFromNeutral", 6207, 129, " 2"},
                                         EffectCase{"ReadsNeutral", 6190, 127, " 0"},
                                         EffectCase{"ReadsOneUp", 6205, 128, " 1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EffectLeftFromValue, PlacesKnobsForRestoredValues) {
    EXPECT_EQ(EffectLeftFromValue(127), 6207);
    // The caption says the offset that is applied: none at the neutral 127.
    EXPECT_EQ(EffectCaption(127), " 0");
    EXPECT_EQ(ApplyOffset(64, 127), 64);
    EXPECT_EQ(EffectCaption(126), "-1");
    EXPECT_EQ(ApplyOffset(64, 126), 63);
    EXPECT_EQ(EffectLeftFromValue(0), 4920);
    EXPECT_EQ(EffectLeftFromValue(256), 7515);  // beyond the right stop: only dragging clamps
}

TEST(EffectLeftAfterDrag, KeepsTheStoredValueWithinTwoTo255) {
    for (int dx = -6000; dx <= 6000; dx += 15) {
        const int left = EffectLeftAfterDrag(6207, 90 + dx, 90);
        ASSERT_GE(left, kEffectLeftMin);
        ASSERT_LE(left, kEffectLeftMax);
        const int v = EffectValueFromLeft(left);
        ASSERT_GE(v, 2) << "dx " << dx;
        ASSERT_LE(v, 255) << "dx " << dx;
    }
}

}  // namespace
}  // namespace velmora
