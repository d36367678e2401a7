/*
 * Checks that a menu mirrors a changing list of arrangements and reports the user's pick. The
 * fixture builds it on a real QMenu and collects the reported numbers in a vector, so tests can
 * trigger actions directly and compare ticks, texts and reports. Entries are numbered from 1, with
 * 0 for the "なし" entry.
 */
#include "control/ArrangementMenu.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/QtTestApp.h"

namespace velmora {
namespace {

class ArrangementMenuTest : public testing::Test {
protected:
    int visibleEntries() const {
        int n = 0;
        for (QAction* a : menu.arrDats()) n += a->isVisible() ? 1 : 0;
        return n;
    }
    QApplication& app = test::QtApp();
    QMenu arrange{QStringLiteral("アレンジ")};
    std::vector<int32_t> chosen;
    // Declared last because it works on the QMenu and its callback writes to `chosen`; it is
    // therefore destroyed before either.
    ArrangementMenu menu{&arrange, [this](int32_t sel) { chosen.push_back(sel); }};
};

TEST_F(ArrangementMenuTest, StartsWithNoneTickedAndOneHiddenEntry) {
    EXPECT_EQ(menu.arrNone()->text(), QStringLiteral("なし"));
    EXPECT_TRUE(menu.arrNone()->isChecked());
    ASSERT_EQ(menu.arrDats().size(), 1u);
    EXPECT_FALSE(menu.arrDats()[0]->isVisible());
    EXPECT_EQ(menu.count(), 0);
    EXPECT_EQ(arrange.actions().size(), 3);  // なし, the separator, the entry
    EXPECT_TRUE(arrange.actions()[1]->isSeparator());
}

TEST_F(ArrangementMenuTest, ChoosingTicksOneEntryAndReportsIt) {
    menu.setArrangements({"Piano only", "Rock & Roll"});
    // Qt takes a single "&" in an action's text as a shortcut mark, so the text doubles it, while
    // caption() returns the name as it was passed in.
    EXPECT_EQ(menu.arrDats()[1]->text(), QStringLiteral("Rock && Roll"));  // shown with its "&"
    EXPECT_EQ(menu.caption(2), "Rock & Roll");
    EXPECT_EQ(menu.caption(3), "");
    menu.arrDats()[1]->trigger();
    EXPECT_TRUE(menu.arrDats()[1]->isChecked());
    EXPECT_FALSE(menu.arrDats()[0]->isChecked());
    EXPECT_FALSE(menu.arrNone()->isChecked());
    menu.arrNone()->trigger();
    EXPECT_TRUE(menu.arrNone()->isChecked());
    EXPECT_FALSE(menu.arrDats()[1]->isChecked());
    EXPECT_EQ(chosen, (std::vector<int32_t>{2, 0}));
}

TEST_F(ArrangementMenuTest, AReloadKeepsExactlyItsEntries) {
    menu.setArrangements({"A", "B", "C"});
    EXPECT_EQ(visibleEntries(), 3);
    menu.tick(3);
    menu.setArrangements({"X"});
    ASSERT_EQ(menu.arrDats().size(), 1u);
    EXPECT_EQ(menu.arrDats()[0]->text(), QStringLiteral("X"));
    EXPECT_FALSE(menu.arrDats()[0]->isChecked());
    EXPECT_EQ(arrange.actions().size(), 3);
    // Files there but none an arrangement: no entry names one that is gone.
    menu.setArrangements({});
    EXPECT_EQ(visibleEntries(), 0);
    // Reports nothing while the list is empty. The check below also covers tick() and the reloads,
    // since `chosen` would hold a number had one of them called back.
    menu.choose(0);
    EXPECT_TRUE(chosen.empty());
}

}  // namespace
}  // namespace velmora
