#include "control/InstrumentMenu.h"

#include <QAction>
#include <QMenu>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "tests/support/QtTestApp.h"

namespace velmora {
namespace {

using Msg = std::tuple<int, int, int>;

TEST(InstrumentName, NumberColonAndName) {
    EXPECT_EQ(InstrumentName(0), "1:A.Grand Piano");
    EXPECT_EQ(InstrumentName(40), "41:Violin");
    EXPECT_EQ(InstrumentName(127), "128:Gunshot");
    EXPECT_EQ(InstrumentName(128), "129:");
    EXPECT_EQ(InstrumentName(-1), "0:");
}

class InstrumentMenuTest : public testing::Test {
protected:
    InstrumentMenuTest() { BuildInstrumentMenu(menu); }
    QApplication& app = test::QtApp();
    std::vector<Msg> sent;
    MenuObj menu{[this](uint8_t s, uint8_t d1, uint8_t d2) { sent.emplace_back(s, d1, d2); }};
};

TEST_F(InstrumentMenuTest, EveryFamilyStartsWithItsFirstProgram) {
    const char* first[] = {"1:A.Grand Piano", "9:Celesta", "17:Drawbar Organ", "25:A.Guitar(nylon)",
                           "33:A.Bass", "41:Violin", "49:String Emsemble1", "57:Trumpet",
                           "65:Soprano Sax", "73:Piccolo", "81:Square", "89:New age",
                           "97:Rain", "105:Sitar", "113:Tinkle Bell", "121:Guitar Fret Noise"};
    for (int f = 0; f < kInstrumentFamilies; ++f) {
        ASSERT_NE(menu.item(f, 0), nullptr);
        EXPECT_EQ(menu.item(f, 0)->text().toStdString(), first[f]);
        EXPECT_EQ(menu.family(f)->actions().size(), kFamilyPrograms) << f;
    }
    EXPECT_EQ(menu.family(5)->title(), QStringLiteral("弦楽器"));
    EXPECT_EQ(menu.item(5, 7)->text(), QStringLiteral("48:Timpani(パーカッション)"));
    EXPECT_EQ(menu.gmMenu()->title(), QStringLiteral("GM規格"));
}

TEST_F(InstrumentMenuTest, BuildingTwiceCreatesNoSecondSetOfItems) {
    BuildInstrumentMenu(menu);
    EXPECT_EQ(menu.family(15)->actions().size(), kFamilyPrograms);
    EXPECT_EQ(menu.item(5, 7)->text(), QStringLiteral("48:Timpani(パーカッション)"));
}

TEST_F(InstrumentMenuTest, ViolinOnChannelTwelveSendsProgramChange) {
    menu.setTrackCaption(11);
    EXPECT_EQ(menu.trackNum()->text(), QStringLiteral("Track12 演奏楽器変更"));
    menu.item(5, 0)->trigger();  // 41:Violin under "弦楽器"
    EXPECT_THAT(sent, testing::ElementsAre(Msg{0xCB, 40, 0}));
}

TEST_F(InstrumentMenuTest, LastItemOfLastFamilyOnChannelOne) {
    menu.setTrackCaption(0);
    menu.item(15, 7)->trigger();
    EXPECT_THAT(sent, testing::ElementsAre(Msg{0xC0, 127, 0}));
}

TEST_F(InstrumentMenuTest, AHeaderWithoutAChannelSendsNothing) {
    menu.item(0, 0)->trigger();  // no pop-up yet: the header names no channel
    EXPECT_TRUE(sent.empty());
}

TEST(ChannelFromTrackCaption, ReadsTheLeadingNumberAfterTrack) {
    EXPECT_EQ(ChannelFromTrackCaption(QStringLiteral("Track3 演奏楽器変更")), 3);
    EXPECT_EQ(ChannelFromTrackCaption(QStringLiteral("Track16 演奏楽器変更")), 16);
    EXPECT_EQ(ChannelFromTrackCaption(QString()), 0);
    EXPECT_EQ(ChannelFromTrackCaption(QStringLiteral("Track")), 0);
}

}  // namespace
}  // namespace velmora
