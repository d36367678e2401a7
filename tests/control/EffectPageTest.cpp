/*
 * Drives a page of knobs, captions and buttons, and checks both what it shows and what it writes
 * to the live values. The fixture fills the chooser and places the knobs from those values; tests
 * then drag by press, move and release, through the page's methods or with mouse events. Positions
 * are in twips, 15 to a pixel. Equaliser knobs move vertically and change gains without a resend,
 * while effect knobs move sideways and ask for one on release.
 */
#include "control/EffectPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/support/QtTestApp.h"
#include "control/EffectKnob.h"
#include "control/KnobPositions.h"
#include "display/SliderKnob.h"
#include "platform/Twips.h"

namespace velmora {
namespace {

class EffectPageTest : public testing::Test {
protected:
    EffectPageTest() {
        page.fillTrackChooser();
        page.restoreFromValues();
    }
    // A press at the knob's middle and one move by `delta` twips.
    void DragEq(int k, int delta) {
        // The distance from the press is what counts, so 90 is an arbitrary start: with a delta of
        // -300 the pointer goes from 90 to -210, and a knob at 1412 ends at 1112.
        page.eqPress(k, 90);
        page.eqMove(k, 90 + delta);
        page.eqRelease(k);
    }
    void DragEffect(int k, int delta) {
        page.effectPress(k, 90);
        page.effectMove(k, 90 + delta);
        page.effectRelease(k);
    }

    QApplication& app = test::QtApp();
    ChannelState channels;
    LiveControls live;
    int resends = 0;
    EffectPage page{live, channels, [this] { ++resends; }};
};

TEST_F(EffectPageTest, RestoredDefaultsPlaceKnobsByTheirRules) {
    for (int k = 0; k < kEqBands; ++k) {
        EXPECT_EQ(page.eqSlide(k)->positionTwips(), 1412) << k;
        EXPECT_EQ(page.eqNum(k)->text(), QStringLiteral("0"));
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(page.effectSlide(k)->positionTwips(), 6207) << k;
        EXPECT_EQ(page.effectValueCaption(k)->text(), QStringLiteral(" 0"));
    }
    EXPECT_TRUE(page.eqEnabled()->isChecked());
    // In pixels at 15 twips each, to the nearest: left 440 + 3 * 360 = 1520, top 1412.
    EXPECT_EQ(page.eqSlide(3)->pos(), QPoint(101, 94));
    // 6207 / 15 is 413.8, so cutting off the fraction would give 413.
    EXPECT_EQ(page.effectSlide(0)->x(), 414);  // 6207 twips
}

TEST_F(EffectPageTest, EqualiserKnobStopsAtBothEnds) {
    DragEq(4, -5000);
    EXPECT_EQ(page.eqSlide(4)->positionTwips(), kEqTopMin);
    EXPECT_EQ(page.eqNum(4)->text(), QStringLiteral("128"));
    // Gains are stored from index 1, so knob 4 writes eqGain[5]. A smaller top means a larger
    // gain.
    EXPECT_EQ(Load(live.eqGain[5]), 128);

    DragEq(4, 5000);
    EXPECT_EQ(page.eqSlide(4)->positionTwips(), kEqTopMax);
    EXPECT_EQ(page.eqNum(4)->text(), QStringLiteral("-128"));
    EXPECT_EQ(Load(live.eqGain[5]), -128);
    EXPECT_EQ(Load(live.eqGain[4]), 0);  // neighbours untouched
    EXPECT_EQ(resends, 0);               // equaliser knobs send nothing
}

TEST_F(EffectPageTest, PointerOnTheKnobDragsItInTwips) {
    EffectKnob* knob = page.eqSlide(2);
    // sendEvent delivers at once, so the event has been handled when the lambda returns. On a
    // release the button is no longer among those held, hence the separate `buttons` argument.
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, knob->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(knob, &e);
    };
    send(QEvent::MouseButtonPress, QPointF(8, 6), Qt::LeftButton);
    send(QEvent::MouseMove, QPointF(8, -14), Qt::LeftButton);  // 20 pixels up: 300 twips
    send(QEvent::MouseButtonRelease, QPointF(8, -14), Qt::NoButton);
    EXPECT_EQ(knob->positionTwips(), 1412 - 300);
    EXPECT_EQ(page.eqNum(2)->text(), QString::number(EqGainFromTop(1112)));
    EXPECT_EQ(Load(live.eqGain[3]), EqGainFromTop(1112));
}

TEST_F(EffectPageTest, MoveWithoutPressDoesNothing) {
    // Without a press there is no start to measure from, so the page drops the move. The knob
    // widget itself still emits one, as the DragKnobs test shows.
    page.eqMove(0, 2000);
    EXPECT_EQ(page.eqSlide(0)->positionTwips(), 1412);
    page.effectMove(0, 2000);
    EXPECT_EQ(page.effectSlide(0)->positionTwips(), 6207);
}

TEST_F(EffectPageTest, ResetPutsKnobsAt1430AndKeepsSwitchAndOffsets) {
    DragEq(0, -300);
    DragEffect(2, 600);
    page.eqEnabled()->click();
    EXPECT_EQ(Load(live.eqSwitch), 0);
    const int pan = Load(live.panOffset);
    // Releasing the pan knob above has already asked for a resend, so the count restarts to watch
    // the reset alone.
    resends = 0;

    page.resetButton()->click();
    for (int k = 0; k < kEqBands; ++k) {
        EXPECT_EQ(page.eqSlide(k)->positionTwips(), kEqResetTop);
        // The reset sets zero outright and does not derive it from the position:
        // EqGainFromTop(1430) gives -1. A restored zero sits at 1412, so the same gain has two
        // places.
        EXPECT_EQ(page.eqNum(k)->text(), QStringLiteral("0"));
        EXPECT_EQ(Load(live.eqGain[static_cast<size_t>(k + 1)]), 0);
    }
    EXPECT_EQ(Load(live.eqSwitch), 0);
    EXPECT_EQ(Load(live.panOffset), pan);
    EXPECT_EQ(resends, 0);
}

TEST_F(EffectPageTest, EffectKnobsStopAtTheirEndsAndResendOnRelease) {
    // The left stop stands for 2, not 0. The caption shows the value minus the neutral 127: 2 -
    // 127 = -125 here, and 255 - 127 = 128 with a leading blank at the right stop.
    DragEffect(0, -9000);
    EXPECT_EQ(page.effectSlide(0)->positionTwips(), kEffectLeftMin);
    EXPECT_EQ(Load(live.reverbOffset), 2);
    EXPECT_EQ(page.effectValueCaption(0)->text(), QStringLiteral("-125"));
    EXPECT_EQ(resends, 1);

    DragEffect(1, 9000);
    EXPECT_EQ(page.effectSlide(1)->positionTwips(), kEffectLeftMax);
    EXPECT_EQ(Load(live.chorusOffset), 255);
    EXPECT_EQ(page.effectValueCaption(1)->text(), QStringLiteral(" 128"));
    EXPECT_EQ(resends, 2);

    // Even a drag of no distance stores a value: 6207 is the place for 127 but reads back as 129,
    // hence the caption 129 - 127 = 2.
    DragEffect(2, 0);  // unmoved: the neutral place reads back one step off
    EXPECT_EQ(Load(live.panOffset), 129);
    EXPECT_EQ(page.effectValueCaption(2)->text(), QStringLiteral(" 2"));
}

TEST_F(EffectPageTest, CheckBoxSwitchesTheEqualiser) {
    page.eqEnabled()->click();
    EXPECT_EQ(Load(live.eqSwitch), 0);
    page.eqEnabled()->click();
    EXPECT_EQ(Load(live.eqSwitch), 1);
}

TEST_F(EffectPageTest, InformationBoxShowsTheChosenChannel) {
    Store(channels.ctl(Controller::Reverb, 5), int16_t{40});
    Store(channels.ctl(Controller::Chorus, 5), int16_t{7});
    Store(channels.ctl(Controller::Tremolo, 5), int16_t{1});
    Store(channels.ctl(Controller::Celeste, 5), int16_t{2});
    Store(channels.ctl(Controller::Phaser, 5), int16_t{3});
    Store(channels.ctl(Controller::Pan, 5), int16_t{100});
    // Channel 6 gets a different reverb, so reading one channel too far would show 99 instead of
    // 40.
    Store(channels.ctl(Controller::Reverb, 6), int16_t{99});

    EXPECT_EQ(page.effectInfoChannel(), 1) << "the chooser shows Track 1 from the start";
    // Rows of the chooser count from 0 and channels from 1.
    page.chooseInfoChannel(4);  // "Track 5"
    EXPECT_EQ(page.effectInfoChannel(), 5);
    const char* shown[] = {"40", "7", "1", "2", "3", "100"};
    for (int f = 0; f < kEffectFields; ++f) EXPECT_EQ(page.effectCap(f)->text().toStdString(), shown[f]) << f;

    page.resetEffectValues();
    // Pan rests at 64, the middle of its MIDI range, and the other fields at 0.
    for (int f = 0; f < kEffectFields; ++f) EXPECT_EQ(page.effectCap(f)->text().toStdString(), f == 5 ? "64" : "0");
}

// Ten captions at "-128" side by side: each fits its own width with a gap
// to the next.
TEST_F(EffectPageTest, EqualiserCaptionsAtTheirWidestKeepApart) {
    for (int k = 0; k < kEqBands; ++k) page.eqNum(k)->setText(QStringLiteral("-128"));
    int lastRight = -1000;
    for (int k = 0; k < kEqBands; ++k) {
        QLabel* num = page.eqNum(k);
        const int text = num->fontMetrics().horizontalAdvance(num->text());
        // Takes the text as centred in its label and measures the drawn width, since the label's
        // box does not tell where the text ends.
        const int left = num->geometry().center().x() - text / 2;
        EXPECT_LE(text, num->width()) << "caption " << k << " is cut";
        EXPECT_GE(left - lastRight, 2) << "caption " << k << " runs into the one before";
        lastRight = left + text;
    }
}

// The effect page's knobs and the position slider's knob share one drag
// rule: the pointer, fractional on a scaled screen, goes to the nearest twip.
TEST(DragKnobs, BothKnobsTakeThePointerToTheNearestTwip) {
    // There is no fixture here, and Qt needs its application object before the first widget is
    // made.
    test::QtApp();
    EffectKnob eq(0, EffectKnob::Axis::Vertical, nullptr);
    EffectKnob bar(1, EffectKnob::Axis::Horizontal, nullptr);
    SliderKnob slider(nullptr);
    std::vector<int> got;
    QObject::connect(&eq, &EffectKnob::pressed, [&](int, int t) { got.push_back(t); });
    QObject::connect(&bar, &EffectKnob::moved, [&](int, int t) { got.push_back(t); });
    QObject::connect(&slider, &SliderKnob::pressed, [&](int t, Qt::MouseButton) { got.push_back(t); });
    QObject::connect(&slider, &SliderKnob::moved, [&](int t) { got.push_back(t); });
    const auto send = [](QWidget& w, QEvent::Type type, QPointF at) {
        QMouseEvent e(type, at, at, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &e);
    };
    // A vertical knob reads y and a horizontal one x. 3.98 * 15 = 59.7 goes to 60, where
    // truncation would give 59; the exact half 58.5 goes to 58, so it is not simply rounded up.
    send(eq, QEvent::MouseButtonPress, QPointF(1.0, 3.98));    // 59.7 twips
    send(bar, QEvent::MouseMove, QPointF(3.98, 1.0));
    send(slider, QEvent::MouseButtonPress, QPointF(3.98, 1.0));
    send(slider, QEvent::MouseMove, QPointF(3.9, 1.0));        // 58.5: the even neighbour
    EXPECT_EQ(got, (std::vector<int>{60, 60, 60, 58}));
}

TEST(Twips, ToPixelsRoundsToTheNearestPixel) {
    // The step falls between 7 and 8 twips: 7 / 15 = 0.47 gives 0, 8 / 15 = 0.53 gives 1, and
    // negative values mirror this. As 15 is odd, no whole number of twips lands on half a pixel.
    const std::pair<int, int> cases[] = {{0, 0}, {7, 0}, {8, 1}, {15, 1}, {22, 1}, {23, 2}, {-7, 0}, {-8, -1},
                                         {2100, 140}, {8920, 595}, {1430, 95}};
    for (const auto& [twips, pixels] : cases) EXPECT_EQ(TwipsToPixels(twips), pixels) << twips;
}

TEST_F(EffectPageTest, ChannelChooserHoldsSixteenEntriesAfterAnyNumberOfFills) {
    // The fixture has filled the chooser once already, so these are the second and third fills.
    // Rows that were added instead of replaced would bring the count to 48.
    page.fillTrackChooser();
    page.fillTrackChooser();
    ASSERT_EQ(page.trackNum()->count(), kChannels);
    EXPECT_EQ(page.trackNum()->itemText(0), QStringLiteral("Track 1"));
    EXPECT_EQ(page.trackNum()->itemText(15), QStringLiteral("Track 16"));
}

}  // namespace
}  // namespace velmora
