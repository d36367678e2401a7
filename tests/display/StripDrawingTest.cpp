/*
 * Runs single steps of the drawing pass over a prepared channel table and checks pixels, label
 * texts and bar widths. Each step compares the table with what was shown last, draws the
 * differences and remembers them, so many tests draw twice to see both the change and the way
 * back. The later tests look at the start values, at the contrast of muted captions and at the
 * channel numbers in the background artwork.
 */
#include "DisplayFixture.h"
#include "display/PanelGeometry.h"
#include "display/SliderKnob.h"

#include <cmath>

#include "display/Artwork.h"
#include "display/DisplayLayout.h"
#include "display/InstrumentLabel.h"
#include "display/KeyboardPage.h"
#include "display/LevelBar.h"
#include "display/MeterPanel.h"
#include "display/PartSwitchLamp.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>

namespace velmora::test {

// The mask drops the alpha byte, so results compare directly with the colour constants below.
QRgb DisplayFixture::keyPixel(int x, int y) const { return main->testParts().KeyBoradWnd->image().pixel(x, y) & 0xFFFFFF; }
QRgb DisplayFixture::meterPixel(int x, int y) const { return main->testParts().MeterBasePic->image().pixel(x, y) & 0xFFFFFF; }

namespace {

constexpr QRgb kBlue = 0x0000FF, kWhite = 0xFFFFFF, kGrey = 0x808080, kEdge = 0xC0C0C0;

// A sounding note is stored as -1 and a silent one as 0, the same convention as the other flags in
// the table.
void SetNote(ChannelState& s, int ch, int note, bool on) { s.noteMatrix[ch][note].store(on ? -1 : 0); }

using StripDrawing = DisplayFixture;

TEST_F(StripDrawing, SoundingKeysTurnBlueAndReleasedKeysGetTheirColoursBack) {
    for (int note : {0, 60, 119, 61}) SetNote(*state, 1, note, true);
    drawing().DrawKeyboard();
    // The keyboard pass also counts the sounding notes, and the note count field reads that total.
    EXPECT_EQ(Load(state->activeTotal), 4);
    for (int x : {199, 201}) EXPECT_EQ(keyPixel(x, 25), kBlue) << "note 0, column " << x;
    EXPECT_EQ(keyPixel(199 + 140, 29), kBlue) << "note 60, bottom row";
    EXPECT_EQ(keyPixel(475, 27), kBlue) << "note 119";
    EXPECT_EQ(keyPixel(341, 15), kBlue) << "note 61, top row";
    EXPECT_EQ(keyPixel(341, 23), kBlue) << "note 61, bottom row";
    // Column 202 lies between two white keys. Row 44 is the same spot one strip lower (25 + 19),
    // where nothing was drawn, so it shows what the gap should look like.
    EXPECT_EQ(keyPixel(202, 25), keyPixel(202, 44)) << "the gap beside a key stays as it was";
    // The kept picture is what the widget shows.
    EXPECT_EQ(main->testParts().KeyBoradWnd->grab().toImage().pixel(199 + 140, 29) & 0xFFFFFF, kBlue);

    for (int note : {0, 60, 119, 61}) SetNote(*state, 1, note, false);
    drawing().DrawKeyboard();
    EXPECT_EQ(keyPixel(199, 25), kWhite);
    // Releasing a black key takes two colours: grey for the key, and a lighter left column on rows
    // 15 to 22. Row 23 stays grey.
    EXPECT_EQ(keyPixel(341, 15), kEdge) << "a released black key's left column is lighter";
    EXPECT_EQ(keyPixel(341, 22), kEdge);
    EXPECT_EQ(keyPixel(341, 23), kGrey) << "except on its bottom row";
    EXPECT_EQ(keyPixel(342, 15), kGrey);
    // Rows 15 to 29 cover both the black and the white key marks of channel 1, so the comparison
    // finds any leftover pixel.
    EXPECT_EQ(main->testParts().KeyBoradWnd->image().copy(199, 15, 280, 15), TheArtwork().stripBackground.copy(199, 15, 280, 15)
                                                                     .convertToFormat(main->testParts().KeyBoradWnd->image().format()))
        << "released keys equal the keyboard picture again";

}

// The pass looks only at the state it finds, so a note that came and went between two passes
// leaves the picture untouched.
TEST_F(StripDrawing, ANoteReleasedBeforeThePassLeavesNoMark) {
    SetNote(*state, 3, 64, true);
    SetNote(*state, 3, 64, false);
    const QImage before = main->testParts().KeyBoradWnd->image();
    drawing().DrawKeyboard();
    EXPECT_EQ(main->testParts().KeyBoradWnd->image(), before);
    // Note 127 lies past the right edge of the keyboard. It draws nothing but still counts as
    // sounding.
    SetNote(*state, 1, 127, true);
    drawing().DrawKeyboard();  // clipped, but counted
    EXPECT_EQ(Load(state->activeTotal), 1);
    EXPECT_EQ(main->testParts().KeyBoradWnd->image(), before);
    EXPECT_EQ(KeyMarkRect(1, 120).left, main->testParts().KeyBoradWnd->width() - 1) << "only note 120's first column shows";
}

TEST_F(StripDrawing, DialsPointAtTheirValues) {
    struct Case {
        int value;
        int x, y;  // a pixel inside the mark box of column 1, channel 1
    };
    // The box corners for 0, 64 and 127 are (6,25), (9,16) and (12,25).
    const Case cases[] = {{0, 7, 26}, {64, 10, 17}, {127, 13, 26}};
    for (const Case& c : cases) {
        // Another value is drawn first, so the tested value is a real change and the old mark has
        // to be covered. For 0 that other value is 1, for the rest it is 0.
        Store(state->ctl(Controller::Volume, 1), static_cast<int16_t>(c.value == 0 ? 1 : 0));
        drawing().DrawControllers();
        Store(state->ctl(Controller::Volume, 1), static_cast<int16_t>(c.value));
        drawing().DrawControllers();
        // The tested pixel is the middle of the 3 x 3 mark, one pixel in from its corner: (6,25)
        // gives (7,26).
        EXPECT_EQ(meterPixel(c.x, c.y), kWhite) << "value " << c.value;
        const QImage plain = TheArtwork().knob;
        int white = 0;
        for (int y = 15; y < 30; ++y)
            for (int x = 3; x < 18; ++x) white += meterPixel(x, y) == kWhite;
        // The count runs over the whole 15 x 15 knob. More than 9 white pixels would mean that
        // part of the old mark is still there.
        EXPECT_EQ(white, 9) << "one 3 x 3 mark, the old one covered; value " << c.value;
    }
}

// While the pans stand at the centre, nothing is drawn. A single pan of 0 on channel 5 is enough
// to make the dials appear.
TEST_F(StripDrawing, PanDialsWaitForAPanOtherThanTheCentre) {
    const QImage before = main->testParts().MeterBasePic->image();
    drawing().DrawControllers();
    EXPECT_EQ(main->testParts().MeterBasePic->image(), before);
    Store(state->ctl(Controller::Pan, 5), 0);
    drawing().DrawControllers();
    EXPECT_NE(main->testParts().MeterBasePic->image(), before);
    // An output reset clears the dials and the twins follow the reset values.
    Store(state->resetCount, 1);
    // The reset sets the current values as well.
    Store(state->ctl(Controller::Pan, 5), 64);
    // Volume 100 is new to the table, yet nothing may be drawn for it: after a reset the
    // remembered values are taken from the table, so the pass finds no difference.
    for (int ch = 1; ch <= 16; ++ch) Store(state->ctl(Controller::Volume, ch), 100);
    drawing().DrawControllers();
    EXPECT_EQ(main->testParts().MeterBasePic->image(), main->testParts().MeterBasePic->ownImage());
}

TEST_F(StripDrawing, EffectInformationFollowsOnlyTheChosenChannel) {
    std::vector<std::pair<int, int>> seen;
    QObject::connect(main.get(), &MainWnd::effectInfoChanged, [&](int f, int v) { seen.emplace_back(f, v); });
    main->setEffectInfoChannel(5);
    Store(state->ctl(Controller::Reverb, 5), 40);
    Store(state->ctl(Controller::Phaser, 5), 7);
    Store(state->ctl(Controller::Chorus, 6), 90);
    drawing().DrawControllers();
    // The first number names the effect, 0 for reverb and 4 for phaser, and the second is its
    // value. Channel 6 is not the chosen one, so its chorus is not reported.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 40}, {4, 7}}));
}

TEST_F(StripDrawing, MeterClimbsTwoStepsPerPassAndFallsAtOnce) {
    Store(state->meterLevel[2], 15);
    std::vector<int> widths;
    for (int pass = 0; pass < 8; ++pass) {
        drawing().DrawMeters();
        widths.push_back(keys().VolMeters[1]->barWidth());
    }
    // The bar is 7 pixels wide per level, so steps of two levels give 14, 28 and so on. The last
    // step, from 14 to 15, adds only 7 and ends at 105.
    EXPECT_EQ(widths, (std::vector<int>{14, 28, 42, 56, 70, 84, 98, 105}));
    Store(state->meterLevel[2], 3);
    drawing().DrawMeters();
    EXPECT_EQ(keys().VolMeters[1]->barWidth(), 21);
}

TEST_F(StripDrawing, LabelsFollowProgramsExceptOnTheDrumChannel) {
    main->setInstrumentNamer([](int p) { return QStringLiteral("%1:name").arg(p + 1); });
    Store(state->program[1], 40);
    // Channel 10 shows DrumSet whatever its program is, while its bank and map labels still follow
    // the table. Other channels show the name the namer returns for the program number.
    Store(state->program[10], 5);
    Store(state->bankMsb[10], 8);
    Store(state->bankLsb[10], 3);
    drawing().DrawLabels();
    EXPECT_EQ(keys().InstLabels[0]->text(), QStringLiteral("41:name"));
    EXPECT_EQ(keys().InstLabels[9]->text(), QStringLiteral("DrumSet"));
    EXPECT_EQ(keys().BankLabels[9]->text(), QStringLiteral("8"));
    EXPECT_EQ(keys().MapLabels[9]->text(), QStringLiteral("3"));
}

TEST_F(StripDrawing, NoteCountAndTempo) {
    // A negative total must read as 0 and not appear with its sign.
    Store(state->activeTotal, -3);
    drawing().DrawNoteCount();
    EXPECT_EQ(keys().NoteKZ->text(), QStringLiteral("0"));
    // The 70 notes are spread over all 16 channels, so the total has to be summed across them. The
    // keyboard pass replaces the -3 stored above.
    for (int n = 0; n < 70; ++n) SetNote(*state, 1 + n % 16, n, true);
    drawing().DrawKeyboard();
    drawing().DrawNoteCount();
    EXPECT_EQ(keys().NoteKZ->text(), QStringLiteral("70"));
    // The bar ends at 64 pixels although the number goes on to 70.
    EXPECT_EQ(keys().NoteOnPic->barWidth(), 64);

    drawing().DrawTempo();
    EXPECT_EQ(keys().BPMLabel->text(), QString());
    Store(panel->tempoUs, 700000);
    drawing().DrawTempo();
    EXPECT_EQ(keys().BPMLabel->text(), QStringLiteral("85"));
}

TEST_F(StripDrawing, LampsAndLabelsReportPresses) {
    std::vector<std::pair<int, Qt::MouseButton>> switches;
    std::vector<int> popups;
    QObject::connect(main.get(), &MainWnd::partSwitchPressed,
                     [&](int i, Qt::MouseButton b) { switches.emplace_back(i, b); });
    QObject::connect(main.get(), &MainWnd::instrumentLabelRightPressed, [&](int i, QPoint) { popups.push_back(i); });
    // sendEvent delivers the press at once, so neither an event loop nor a visible window is
    // needed.
    auto press = [](QWidget* w, Qt::MouseButton b) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), b, b, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    };
    press(keys().PartSwOn[3], Qt::LeftButton);
    press(keys().PartSwOn[4], Qt::RightButton);
    press(keys().InstLabels[11], Qt::LeftButton);
    press(keys().InstLabels[11], Qt::MiddleButton);
    press(keys().InstLabels[11], Qt::RightButton);
    // Lamps report both buttons along with their index, while labels answer only to the right one.
    // Indexes count from 0.
    EXPECT_EQ(switches, (std::vector<std::pair<int, Qt::MouseButton>>{{3, Qt::LeftButton}, {4, Qt::RightButton}}));
    EXPECT_EQ(popups, (std::vector<int>{11}));

    main->setInstrumentLabelMuted(3, true);
    EXPECT_EQ(keys().InstLabels[3]->palette().color(QPalette::WindowText), palette::kMutedCaption);
    main->setInstrumentLabelMuted(3, false);
    EXPECT_EQ(keys().InstLabels[3]->palette().color(QPalette::WindowText), QColor(0, 0, 0));
}

}  // namespace
}  // namespace velmora::test

namespace velmora {
namespace {

using StartValues = test::DisplayFixture;
using geometry::PartSwRect;

// Each sRGB channel is made linear before the weighted sum. The weights add up to 1, so black
// gives 0 and white gives 1.
double RelativeLuminance(const QColor& c) {
    const auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
// The lighter colour always goes on top, so the order of the arguments does not matter. The ratio
// runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
double Contrast(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What the main window shows before any song: the time signature field
// reads "4/4", the effect information follows Track 1 (the chooser's first
// entry) at once, the slider knob cannot be dragged.
TEST_F(StartValues, BeforeAnySongTheFieldsShowTheirStartValues) {
    EXPECT_EQ(keys().BeatLabel->text(), QStringLiteral("4/4"));
    EXPECT_FALSE(ctl->positionSliderEnabled());

    std::vector<std::pair<int, int>> seen;
    QObject::connect(main.get(), &MainWnd::effectInfoChanged, [&](int f, int v) { seen.emplace_back(f, v); });
    Store(state->ctl(Controller::Reverb, 1), 64);  // a song's reverb at time 0
    // No channel is chosen in this test, so the report proves that channel 1 is followed from the
    // start.
    drawing().DrawControllers();
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 64}}));
}

// Muted captions stay greyed but readable on the pale field.
TEST_F(StartValues, MutedCaptionsAreGreyedYetReadable) {
    main->setInstrumentLabelMuted(3, true);
    const QColor muted = keys().InstLabels[3]->palette().color(QPalette::WindowText);
    EXPECT_GE(Contrast(muted, palette::kField), 3.0);
    EXPECT_EQ(muted.red(), muted.green());
    EXPECT_EQ(muted.green(), muted.blue());  // grey, not a colour
    EXPECT_GT(RelativeLuminance(muted), RelativeLuminance(Qt::black)) << "still apart from an enabled caption";
}

// The channel numbers under the lamps keep a clear pixel row above the
// next row's lamp, and they are there.
TEST_F(StartValues, ChannelNumbersKeepClearOfTheNextRow) {
    const QImage& strip = TheArtwork().stripBackground;
    const QRgb body = palette::kBody.rgb();
    for (int i = 0; i < 16; ++i) {
        const PixelRect next = PartSwRect(i + 1 < 16 ? i + 1 : i);
        // The last lamp has no lamp below it, so the row 18 pixels under its own top is used, the
        // last row of a strip 19 pixels high.
        const int clearRow = i + 1 < 16 ? next.top - 1 : PartSwRect(i).top + 18;
        int ink = 0;
        for (int x = 0; x < 18; ++x) {
            EXPECT_EQ(strip.pixel(x, clearRow), body) << "row " << i + 1 << " x " << x;
            // Pixels between the lamp and the clear row that differ from the body colour count as
            // ink. Without this count a missing number would pass, since the clear row is empty
            // then too.
            for (int y = PartSwRect(i).top + PartSwRect(i).height; y < clearRow; ++y) ink += strip.pixel(x, y) != body;
        }
        EXPECT_GT(ink, 3) << "no number under lamp " << i + 1;
    }
}

}  // namespace
}  // namespace velmora
