/*
 * Checks the plain calculations behind the display without any window: where key marks, dials and
 * level cells lie, how meters and balance bars move, and which digits or texts a value turns into.
 * Most tests run a table of inputs with hand-worked results. The drawing tests rely on the same
 * numbers, so a change here usually shows up there as wrong pixels.
 */
#include "display/DisplayLayout.h"

#include <gtest/gtest.h>

namespace velmora {

// Found by GoogleTest through the argument's namespace.
void PrintTo(const PixelRect& r, std::ostream* os) {
    *os << "{left " << r.left << ", top " << r.top << ", " << r.width << " x " << r.height << "}";
}

namespace {

TEST(KeyMarkRect, WhiteAndBlackKeysOfTheKeyboard) {
    struct Case {
        int channel, note;
        PixelRect expected;
    };
    // An octave is 28 pixels wide and a channel strip 19 pixels high. Note 60 is five octaves up,
    // so it starts at 199 + 140 = 339.
    const Case cases[] = {
        {1, 0, {199, 25, 3, 5}},             // lowest C at the left edge, white rows 19ch+6..+10
        {1, 60, {199 + 28 * 5, 25, 3, 5}},   // middle C
        {16, 119, {475, 310, 3, 5}},         // highest visible key: 223 + 28*9
        {1, 61, {201 + 140, 15, 3, 9}},      // C sharp: black rows 19ch-4..+4
        {2, 6, {213, 34, 3, 9}},             // F sharp of the lowest octave
    };
    for (const Case& c : cases) EXPECT_EQ(KeyMarkRect(c.channel, c.note), c.expected) << "note " << c.note;
    EXPECT_EQ(KeyMarkRect(1, 120).left, 479) << "note 120 starts on the last column and is clipped there";
    // The lighter left edge of a black key is one column wide and one row shorter than the 9-row
    // mark, so its bottom row keeps the key's colour.
    EXPECT_EQ(BlackKeyEdgeRect(1, 61), (PixelRect{341, 15, 1, 8}));
}

// The three tested points fit an angle of 240 - value * 300 / 128 degrees, with the centre of the
// mark 5 pixels from the centre of the knob. Screen rows grow downwards, so a sine of -4 moves the
// mark 4 rows down.
TEST(DialMarkRect, PointsLowerLeftUpAndLowerRight) {
    const PixelRect knob = DialKnobRect(1, 1);
    EXPECT_EQ(knob, (PixelRect{3, 15, 15, 15}));
    const int cx = knob.left + 7, cy = knob.top + 7;  // centre pixel of the knob
    // Value 64 straight above the centre: mark centre x equals the knob's.
    const PixelRect up = DialMarkRect(1, 1, 64);
    EXPECT_EQ(up.left + 1, cx);
    EXPECT_EQ(up.top + 1, cy - 5);
    // 240 degrees: s = -4; with pi taken as 3.141592, 5 cos lies just below
    // -2.5 and rounds to -3.
    const PixelRect low = DialMarkRect(1, 1, 0);
    EXPECT_EQ(low, (PixelRect{18 - 9 - 3, 19 + 2 + 4, 3, 3}));
    const PixelRect high = DialMarkRect(1, 1, 127);  // -57.7 degrees: s = -4, c = 3
    EXPECT_EQ(high, (PixelRect{18 - 9 + 3, 19 + 2 + 4, 3, 3}));
}

TEST(NextMeterShown, ClimbsTwoStepsPerPassAndFallsAtOnce) {
    std::vector<int> climb;
    // The last step is cut short, from 14 to 15, so the shown level lands on the target and the
    // loop ends.
    for (int shown = 0; shown != 15;) climb.push_back(shown = NextMeterShown(shown, 15));
    EXPECT_EQ(climb, (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 15}));
    EXPECT_EQ(NextMeterShown(15, 3), 3);
    EXPECT_EQ(NextMeterShown(4, 5), 5);
}

TEST(Balance, HardLeftPansAtFullLevel) {
    BalanceSums sums;
    // A channel at level 15 with pan 0 adds 22.5 to the left sum and takes 7.5 from the right one.
    // Sixteen of them give 360 and -120.
    for (int ch = 0; ch < 16; ++ch) AddToBalance(sums, 15, 0);
    EXPECT_DOUBLE_EQ(sums.left, 360);
    EXPECT_DOUBLE_EQ(sums.right, -120);
    const BalanceSums scaled = ScaleBalance(sums);
    EXPECT_DOUBLE_EQ(scaled.left, 1600);  // capped
    EXPECT_DOUBLE_EQ(scaled.right, -1200);  // no lower limit
    // 1600 / 15 = 106.67 rounds to 107 pixels, and a negative sum gives an empty bar.
    EXPECT_EQ(BalanceBarWidth(1600), 107);
    EXPECT_EQ(BalanceBarWidth(-1200), 0);
    EXPECT_EQ(BalanceBarWidth(37.5), 2);  // 2.5 rounds to even
}

TEST(TimeDigits, MinutesAndSeconds) {
    struct Case {
        int seconds;
        std::array<int, 4> digits;
    };
    // From 6000 s on the digits mean hours and minutes. The first entry is not limited to one
    // digit: 100 hours give 10 there.
    const Case cases[] = {{0, {0, 0, 0, 0}},       {59, {0, 0, 5, 9}},         {60, {0, 1, 0, 0}},
                          {3599, {5, 9, 5, 9}},    {5999, {9, 9, 5, 9}},       {6000, {0, 1, 4, 0}},
                          {188 * 60 + 35, {0, 3, 0, 8}}, {100 * 3600, {10, 0, 0, 0}}};
    for (const Case& c : cases) EXPECT_EQ(TimeDigits(c.seconds), c.digits) << c.seconds << " s";
    EXPECT_FALSE(TimeShowsHours(5999));
    EXPECT_TRUE(TimeShowsHours(6000));
}

TEST(PositionDigits, BarsAndBeatsCountQuarters) {
    struct Case {
        const char* name;
        int32_t tick, timeBase, quartersPerBar;
        std::array<int, 6> digits;
    };
    // Zero divisors have fixed results: without a time base the position stays at quarter 0, and
    // without a bar length each quarter counts as a bar of its own. In the last case 4938 quarters
    // give bar 1234 with remainder 2, so beat 3.
    const Case cases[] = {
        {"start", 0, 480, 4, {0, 0, 0, 0, 0, 1}},
        {"seventh quarter", 7 * 480, 480, 4, {0, 0, 0, 1, 0, 4}},
        {"eighth quarter", 8 * 480, 480, 4, {0, 0, 0, 2, 0, 1}},
        {"six-eight at quarter 9", 9 * 96, 96, 3, {0, 0, 0, 3, 0, 1}},
        {"no time base", 5000, 0, 4, {0, 0, 0, 0, 0, 1}},
        {"no bar length", 3 * 480, 480, 0, {0, 0, 0, 3, 0, 1}},
        {"bar 1234", (1234 * 4 + 2) * 480, 480, 4, {1, 2, 3, 4, 0, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PositionDigits(BarBeatOf(QuarterOf(c.tick, c.timeBase), c.quartersPerBar)), c.digits) << c.name;
}

TEST(LevelColumnChange, RowsBetweenOldAndNew) {
    struct Case {
        int from, to;
        RowSpan span;
    };
    // An unchanged level gives the span 0 to -1, which is empty because its last row lies before
    // its first.
    const Case cases[] = {
        {0, 5, {0, 5, true}},    // rises light row 0 too
        {2, 5, {2, 5, true}},
        {5, 2, {3, 5, false}},   // falls clear the rows above the new level
        {5, 0, {0, 5, false}},   // level 0 shows no lit row
        {4, 4, {0, -1, false}},
    };
    for (const Case& c : cases) {
        const RowSpan s = LevelColumnChange(c.from, c.to);
        EXPECT_EQ(s.first, c.span.first) << c.from << " -> " << c.to;
        EXPECT_EQ(s.last, c.span.last) << c.from << " -> " << c.to;
        // An empty span touches no row, so its lit flag has no meaning and is not compared.
        if (c.span.last >= c.span.first) {
            EXPECT_EQ(s.lit, c.span.lit) << c.from << " -> " << c.to;
        }
    }
    EXPECT_EQ(LevelCellRect(1, 0), (PixelRect{3, 59, 6, 3}));
    // Columns are 7 pixels apart and rows 3: 3 + 15 * 7 = 108 and 59 - 15 * 3 = 14. Row 0 is the
    // lowest.
    EXPECT_EQ(LevelCellRect(16, 15), (PixelRect{108, 14, 6, 3}));
    EXPECT_EQ(DotCellRect(1, 1), (PixelRect{3, 15, 6, 3}));
}

TEST(CpuField, RoundsDownToTensAndScalesTheBar) {
    struct Case {
        int usage, shown, width;
    };
    // The bar follows the rounded figure and not the measured one: 37 is shown as 30, and 30 * 64
    // / 100 = 19.2 gives 19 pixels.
    const Case cases[] = {{37, 30, 19}, {100, 100, 64}, {9, 0, 0}, {0, 0, 0}, {-5, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CpuShownPercent(c.usage), c.shown) << c.usage << " %";
        EXPECT_EQ(CpuBarWidth(CpuShownPercent(c.usage)), c.width) << c.usage << " %";
    }
}

TEST(TempoText, WholeBeatsPerMinuteRoundedDown) {
    EXPECT_EQ(TempoText(500000), "120");
    EXPECT_EQ(TempoText(600000), "100");
    // The tempo is in microseconds per quarter, and 60000000 / 700000 = 85.7 is cut to 85.
    EXPECT_EQ(TempoText(700000), "85");
    EXPECT_EQ(TempoText(0), "") << "no tempo change passed yet";
}

}  // namespace
}  // namespace velmora
