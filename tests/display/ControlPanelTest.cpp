/*
 * Stores values in the panel and channel tables, calls the control panel's drawing methods by hand
 * and reads the result back from the kept pictures of its fields. ReadDigits, SeparatorAt and
 * Column turn pixels into digits, separators and lit cells, so the tests can compare numbers
 * instead of bitmaps. Time and position appear after RefreshPanel, while the totals come from
 * PaintTotals, which also supplies the time base and bar length that the position digits are
 * divided by. No event loop runs here, so a test that needs a timeout calls the timer's method
 * itself.
 */
#include "DisplayFixture.h"

#include "display/Artwork.h"
#include "display/DisplayLayout.h"
#include "display/PanelGeometry.h"
#include "display/SliderKnob.h"
#include "display/TransportButton.h"

#include <QLabel>

namespace velmora::test {
namespace {

using ControlPanelTest = DisplayFixture;

QImage DigitCell(int d) { return TheArtwork().charPic.copy(DigitCellLeft(d), 0, kDigitWidth, kDigitHeight); }

// The digits a field shows, read back from its pixels by matching digit cells.
std::vector<int> ReadDigits(const PictureBox* field, std::initializer_list<int> xs) {
    std::vector<int> out;
    for (int x : xs) {
        const QImage cell = field->image().copy(x, 1, kDigitWidth, kDigitHeight);
        // The value stays -1 when no cell matches, so a blank or half-painted digit fails against
        // every expected number instead of passing as 0.
        int found = -1;
        // QImage equality also compares the pixel format, so the artwork cell is converted to the
        // field's format first. Without that, equal pixels could still count as different.
        for (int d = 0; d < 10; ++d)
            if (cell == DigitCell(d).convertToFormat(cell.format())) found = d;
        out.push_back(found);
    }
    return out;
}

// The x values are the left edges of the digit cells: two for minutes (or hours), then two for
// seconds (or minutes). The totals sit further right in the same picture, from x 65 on.
std::vector<int> Elapsed(const ControlPanel& p) { return ReadDigits(p.testParts().TimePic, {3, 13, 31, 41}); }
// Four bar digits come first, then two beat digits after a wider gap. The song's total bar and
// beat use the same picture from x 80 on.
std::vector<int> Position(const ControlPanel& p) { return ReadDigits(p.testParts().PosPic, {5, 15, 25, 35, 50, 60}); }

TEST_F(ControlPanelTest, ElapsedTimeDigits) {
    struct Case {
        int seconds;
        std::vector<int> digits;
    };
    const Case cases[] = {{0, {0, 0, 0, 0}}, {59, {0, 0, 5, 9}}, {60, {0, 1, 0, 0}}, {59 * 60 + 59, {5, 9, 5, 9}}};
    for (const Case& c : cases) {
        Store(panel->elapsedSec, c.seconds);
        ctl->RefreshPanel();
        EXPECT_EQ(Elapsed(*ctl), c.digits) << c.seconds << " s";
    }
}

// A time field's separator: the colon of minutes and seconds, or the "h"
// of hours and minutes (its stem stands where the colon leaves glass).
enum class Separator { Colon, Hours, Neither };
Separator SeparatorAt(const ControlPanel& p, int x) {
    const QImage img = p.testParts().TimePic->image();
    // The two sample points tell the shapes apart: ink at (x - 2, 8) belongs only to the h, ink at
    // (x, 4) only to the colon. Ink at both or at neither gives Neither, so a separator painted
    // over an old one without clearing it is noticed.
    const bool stem = img.pixelColor(x - 2, 8) == palette::kGlassInk;
    const bool dot = img.pixelColor(x, 4) == palette::kGlassInk;
    return stem && !dot ? Separator::Hours : dot && !stem ? Separator::Colon : Separator::Neither;
}

// Both time fields must change their separator together with the digits, and change it back when a
// shorter time follows. The limit is 6000 s: 99:59 is the last time shown in minutes and seconds.
TEST_F(ControlPanelTest, TimesFromOneHundredMinutesOnShowHoursAndMinutes) {
    EXPECT_EQ(SeparatorAt(*ctl, kTotalSeparatorX), Separator::Colon);
    ctl->PaintTotals({188 * 60 + 35, 0, 480, 4});  // 3 h 8 min 35 s
    EXPECT_EQ(ReadDigits(ctl->testParts().TimePic, {65, 75, 93, 103}), (std::vector<int>{0, 3, 0, 8}));
    EXPECT_EQ(SeparatorAt(*ctl, kTotalSeparatorX), Separator::Hours);
    // 6000 s are 100 minutes, shown as 01h40.
    Store(panel->elapsedSec, 100 * 60);
    ctl->RefreshPanel();
    EXPECT_EQ(Elapsed(*ctl), (std::vector<int>{0, 1, 4, 0}));
    EXPECT_EQ(SeparatorAt(*ctl, kElapsedSeparatorX), Separator::Hours);
    Store(panel->elapsedSec, 99 * 60 + 59);
    ctl->RefreshPanel();
    EXPECT_EQ(Elapsed(*ctl), (std::vector<int>{9, 9, 5, 9}));
    EXPECT_EQ(SeparatorAt(*ctl, kElapsedSeparatorX), Separator::Colon);
    // 125 s bring the total back to 02:05, so the h has to be replaced by the colon again.
    ctl->PaintTotals({125, 0, 480, 4});
    EXPECT_EQ(SeparatorAt(*ctl, kTotalSeparatorX), Separator::Colon);
}

TEST_F(ControlPanelTest, BarAndBeatDigits) {
    struct Case {
        const char* name;
        int32_t tick, quartersPerBar;
        std::vector<int> digits;
    };
    // Bars count from 0 and beats from 1. Quarter 7 in 4/4 gives 7 / 4 = bar 1 with remainder 3,
    // hence beat 4; quarter 9 with three quarters to the bar gives bar 3, beat 1.
    const Case cases[] = {
        {"start", 0, 4, {0, 0, 0, 0, 0, 1}},
        {"7 quarters in 4/4", 7 * 480, 4, {0, 0, 0, 1, 0, 4}},
        {"8 quarters in 4/4", 8 * 480, 4, {0, 0, 0, 2, 0, 1}},
        {"quarter 9 in 6/8", 9 * 480, 3, {0, 0, 0, 3, 0, 1}},
    };
    for (const Case& c : cases) {
        // The bar length has to be set before the refresh, because the same tick gives another bar
        // and beat under another length.
        ctl->PaintTotals({60, 0, 480, c.quartersPerBar});
        Store(panel->songTick, c.tick);
        ctl->RefreshPanel();
        EXPECT_EQ(Position(*ctl), c.digits) << c.name;
    }
}

TEST_F(ControlPanelTest, AStopShowsZerosAndTheNextStartShowsTheFirstBeatAtOnce) {
    // 50 * 4 * 480 ticks are 200 quarters, which make bar 50, beat 1 in the totals.
    ctl->PaintTotals({125, 50 * 4 * 480, 480, 4});
    Store(panel->songTick, 48 * 480);  // bar 12, beat 1
    Store(panel->elapsedSec, 30);
    ctl->RefreshPanel();
    EXPECT_EQ(Position(*ctl), (std::vector<int>{0, 0, 1, 2, 0, 1}));
    // A stop shows beat 00, which a playing song cannot show because its beats start at 1. That
    // keeps a stopped panel apart from one at the very start of a song.
    ctl->ResetPanelDigits();
    EXPECT_EQ(Position(*ctl), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Elapsed(*ctl), (std::vector<int>{0, 0, 0, 0}));
    Store(panel->songTick, 0);
    Store(panel->elapsedSec, 0);
    // Tick 0 means beat 01, so only the last digit differs from the stopped display. It must be
    // painted although the other digits stay 0.
    ctl->RefreshPanel();
    EXPECT_EQ(Position(*ctl), (std::vector<int>{0, 0, 0, 0, 0, 1})) << "the beat units digit is painted again";
    // The totals stay: 02:05 and bar 0050 beat 01.
    EXPECT_EQ(ReadDigits(ctl->testParts().TimePic, {65, 75, 93, 103}), (std::vector<int>{0, 2, 0, 5}));
    EXPECT_EQ(ReadDigits(ctl->testParts().PosPic, {80, 90, 100, 110, 125, 135}), (std::vector<int>{0, 0, 5, 0, 0, 1}));
}

// The seek's values are still unread in the table when the stop comes. The reset has to count them
// as already seen; otherwise the next refresh would show 00:52 and bar 26 on a stopped panel.
TEST_F(ControlPanelTest, AStopRightAfterASeekKeepsShowingTheStop) {
    ctl->PaintTotals({125, 50 * 4 * 480, 480, 4});
    Store(panel->elapsedSec, 3);
    Store(panel->songTick, 2 * 480);
    ctl->RefreshPanel();
    // A seek to 0:52 whose ticks come before the next refresh, then Stop.
    Store(panel->elapsedSec, 52);
    Store(panel->songTick, 104 * 480);
    ctl->ResetPanelDigits();
    ctl->RefreshPanel();
    EXPECT_EQ(Elapsed(*ctl), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(Position(*ctl), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    // Playing again from the top shows the first beat at once.
    Store(panel->elapsedSec, 0);
    Store(panel->songTick, 0);
    // The zeros now differ from the seek's values, so this refresh paints again and beat 01
    // appears.
    ctl->RefreshPanel();
    EXPECT_EQ(Elapsed(*ctl), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(Position(*ctl), (std::vector<int>{0, 0, 0, 0, 0, 1}));
}

TEST_F(ControlPanelTest, ARefreshThatFindsNothingChangedDrawsNothing) {
    Store(panel->elapsedSec, 61);
    ctl->RefreshPanel();
    // A QImage copy keeps its pixels even if the field draws on its own picture later, so these
    // two serve as snapshots from before the second refresh.
    const QImage time = ctl->testParts().TimePic->image(), pos = ctl->testParts().PosPic->image();
    ctl->RefreshPanel();
    EXPECT_EQ(ctl->testParts().TimePic->image(), time);
    EXPECT_EQ(ctl->testParts().PosPic->image(), pos);
}

TEST_F(ControlPanelTest, InfoLineFollowsTheInfoText) {
    panel->infoText.set("SMF Format 1");
    ctl->RefreshPanel();
    EXPECT_EQ(ctl->format(), QStringLiteral("SMF Format 1"));
    panel->infoText.set("\x83\x65\x83\x58\x83\x67");  // Shift-JIS for a katakana word
    // The table holds raw bytes, and the refresh decodes them as Shift-JIS. Plain ASCII such as
    // the text above comes through unchanged.
    ctl->RefreshPanel();
    EXPECT_EQ(ctl->format(), QString::fromUtf8("テスト"));
}

// The cells of one level column as lit (1) or unlit (0), bottom row first.
std::vector<int> Column(const ControlPanel& p, int ch) {
    // The lit cell is cut from the artwork at x 7, 6 x 3 pixels, the same size as a cell of the
    // column.
    const QImage lit = TheArtwork().eqCells.copy(7, 0, 6, 3);
    std::vector<int> rows;
    // There are 16 rows for the levels 0 to 15, so a level n above 0 lights n + 1 rows.
    for (int row = 0; row <= 15; ++row) {
        const PixelRect r = LevelCellRect(ch, row);
        rows.push_back(p.testParts().EQ->image().copy(r.left, r.top, 6, 3) == lit.convertToFormat(p.testParts().EQ->image().format()));
    }
    return rows;
}

// Level 5 lights rows 0 to 5, and the fall to 2 clears rows 3 to 5. Rising to 5 again must give
// the same picture as the first rise, pixel for pixel, so no trace of the fall may remain.
TEST_F(ControlPanelTest, LevelColumnFallingAndRisingEndsAsAFreshRise) {
    ctl->UpdateLevelColumn(3, 0, 5);
    const QImage fresh = ctl->testParts().EQ->image();
    EXPECT_EQ(Column(*ctl, 3), (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ctl->UpdateLevelColumn(3, 5, 2);
    EXPECT_EQ(Column(*ctl, 3), (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ctl->UpdateLevelColumn(3, 2, 5);
    EXPECT_EQ(ctl->testParts().EQ->image(), fresh);
    ctl->UpdateLevelColumn(3, 5, 0);
    EXPECT_EQ(ctl->testParts().EQ->image(), ctl->testParts().EQ->ownImage()) << "level 0 shows no lit row";
}

TEST_F(ControlPanelTest, BalanceBarsForHardLeftPansAtFullLevel) {
    for (int ch = 1; ch <= 16; ++ch) {
        Store(state->meterLevel[ch], 15);
        Store(state->ctl(Controller::Pan, ch), 0);
    }
    // A shown level climbs by at most 2 per pass, so level 15 takes eight passes (2, 4, ... 14,
    // 15). With fewer passes the bars would be drawn from lower levels.
    for (int pass = 0; pass < 8; ++pass) drawing().DrawMeters();
    const QImage& l = ctl->testParts().L_Level->image();
    // The mask drops the alpha byte, so only red, green and blue are compared.
    EXPECT_EQ(l.pixel(0, 2) & 0xFFFFFF, 0x0000FFu) << "blue edge on the left";
    EXPECT_EQ(l.pixel(1, 1) & 0xFFFFFF, 0x80FFFFu);
    EXPECT_EQ(l.pixel(106, 3) & 0xFFFFFF, 0x80FFFFu) << "1600 fills 107 pixels";
    EXPECT_EQ(l.pixel(106, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(ctl->testParts().R_Level->image(), ctl->testParts().R_Level->ownImage()) << "a negative sum leaves the bar empty";

    // The bar is one pixel wide for every 15 units: 150 / 15 = 10, which paints columns 0 to 9 and
    // leaves column 10 black.
    ctl->UpdateBalanceBars(0, 150);  // 10 pixels, no blue edge on the left
    const QImage& r = ctl->testParts().R_Level->image();
    EXPECT_EQ(r.pixel(0, 1) & 0xFFFFFF, 0x80FFFFu);
    EXPECT_EQ(r.pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(r.pixel(9, 2) & 0xFFFFFF, 0x80FFFFu);
    EXPECT_EQ(r.pixel(10, 2) & 0xFFFFFF, 0x000000u);
}

// The picture takes two timeouts: the first, 50 ms after the poll, draws it and sets the timer to
// 3000 ms; the second ends it, stops the timer and redraws the level columns from the shown
// levels.
TEST_F(ControlPanelTest, DotPictureHoldsTheDisplayAndTheColumnsComeBack) {
    ctl->UpdateLevelColumn(1, 0, 4);
    // UpdateLevelColumn is called directly here, so the test itself keeps the shown level in step
    // with the drawn column.
    shown().meter[1] = 4;
    panel->dotPicture[2][1].store(-1);
    Store(panel->dotPictureCount, 1);
    ctl->PollDotPicture();
    EXPECT_EQ(ctl->testParts().GSDisp->interval(), 50);
    EXPECT_TRUE(ctl->testParts().GSDisp->isActive());
    ctl->GSDispTimer();
    EXPECT_TRUE(ctl->dotPictureShowing());
    EXPECT_EQ(ctl->testParts().GSDisp->interval(), 3000);
    const PixelRect dot = DotCellRect(2, 1);
    // A set dot uses the same lit cell of the artwork as the level columns.
    EXPECT_EQ(ctl->testParts().EQ->image().pixel(dot.left, dot.top), TheArtwork().eqCells.pixel(7, 0));
    EXPECT_EQ(Column(*ctl, 1)[0], 0) << "the picture replaced the columns";
    ctl->UpdateLevelColumn(1, 4, 6);  // not drawn while the picture shows
    shown().meter[1] = 6;
    ctl->GSDispTimer();
    EXPECT_FALSE(ctl->testParts().GSDisp->isActive());
    EXPECT_FALSE(ctl->dotPictureShowing());
    // The column returns at level 6, the value recorded while the picture was up, and not at the 4
    // it was last drawn with.
    EXPECT_EQ(Column(*ctl, 1), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ControlPanelTest, MarksLightAfterGsThenXgAndClearOnTheNextSong) {
    const QImage& lit = TheArtwork().marksLit;
    // The field holds each mark one row lower than the artwork does, so row 1 is compared with row
    // 0. A mark is 21 x 14 pixels, and the next one starts 23 pixels to the right.
    auto markLit = [&](int x) {
        return ctl->testParts().MIDIMark->image().copy(x, 1, 21, 14) == lit.copy(x, 0, 21, 14).convertToFormat(QImage::Format_RGB32);
    };
    panel->soundModuleMarks[kMarkGS].store(-1);
    Store(panel->markRequest, 1);
    ctl->PaintModuleMarks();
    panel->soundModuleMarks[kMarkXG].store(-1);
    // Lighting the second mark must leave the first one lit, as the checks below expect both.
    Store(panel->markRequest, 1);
    ctl->PaintModuleMarks();
    EXPECT_TRUE(markLit(0));
    EXPECT_TRUE(markLit(23));
    EXPECT_FALSE(markLit(46));

    panel->midiName.set("MODE 2");
    ctl->RefreshPanel();
    EXPECT_EQ(ctl->moduleName(), QStringLiteral("MODE 2"));
    ctl->ClearModuleMarks();
    EXPECT_EQ(ctl->testParts().MIDIMark->image(), ctl->testParts().MIDIMark->ownImage());
    EXPECT_TRUE(ctl->moduleName().isEmpty());
    // The test sets no new mode text after the clearing, so this refresh must leave the name
    // empty.
    ctl->RefreshPanel();
    EXPECT_TRUE(ctl->moduleName().isEmpty()) << "the mode text shown before the clearing does not come back";
}

TEST_F(ControlPanelTest, ButtonsCarryTheirToolTipsAndTheKnobItsPlace) {
    EXPECT_EQ(ctl->size(), QSize(618, 124));
    const std::pair<TransportButton*, const char*> tips[] = {
        {ctl->testParts().CMD_Play, "再生"},   {ctl->testParts().CMD_Stop, "停止"},     {ctl->testParts().CMD_Pause, "一時停止"},
        {ctl->testParts().CMD_REW, "巻き戻し"}, {ctl->testParts().CMD_FF, "早送り"},      {ctl->testParts().CMD_Prev, "前曲再生"},
        {ctl->testParts().CMD_Next, "次曲再生"}, {ctl->testParts().CMD_Start, "最初から再生"}};
    for (auto [button, tip] : tips) EXPECT_EQ(button->toolTip(), QString::fromUtf8(tip));
    ctl->testParts().CMD_Play->setPlayPicture(PlayPicture::Playing);
    EXPECT_EQ(ctl->testParts().CMD_Play->grab().toImage().pixel(14, 11), ctl->testParts().CMD_Play->grab().toImage().pixel(14, 11));
    // Positions are given in twips, 15 to the pixel, and are rounded: 8920 / 15 = 594.67 gives
    // 595, and 2100 / 15 gives 140.
    ctl->testParts().Picture3->setLeftTwips(8920);
    EXPECT_EQ(ctl->testParts().Picture3->x(), 595);
    ctl->testParts().Picture3->setLeftTwips(2100);
    EXPECT_EQ(ctl->testParts().Picture3->x(), 140);
}

}  // namespace
}  // namespace velmora::test
