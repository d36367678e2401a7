#include "control/SendOptions.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "QtTestApp.h"

namespace velmora {
namespace {

TEST(SendOptionsMenu, FirstRunTicksBothAndClicksToggleFlags) {
    test::QtApp();
    QMenu settings(QStringLiteral("設定(&S)"));
    std::atomic<int16_t> bank{-1};
    std::atomic<int16_t> sysex{-1};
    SendOptionsMenu options(&settings, bank, sysex);

    EXPECT_EQ(options.sendEvent()->title(), QStringLiteral("送出イベント"));
    EXPECT_EQ(options.sendBankSelect()->text(), QStringLiteral("バンクセレクト"));
    EXPECT_EQ(options.sendSysEx()->text(), QStringLiteral("システムエクスクルーシブ"));
    EXPECT_TRUE(options.sendBankSelect()->isChecked());
    EXPECT_TRUE(options.sendSysEx()->isChecked());

    options.sendBankSelect()->trigger();
    EXPECT_EQ(bank.load(), 0);
    EXPECT_FALSE(options.sendBankSelect()->isChecked());
    EXPECT_EQ(sysex.load(), -1);  // the other switch is untouched

    options.sendBankSelect()->trigger();
    EXPECT_EQ(bank.load(), -1);
    EXPECT_TRUE(options.sendBankSelect()->isChecked());

    options.sendSysEx()->trigger();
    EXPECT_EQ(sysex.load(), 0);
    EXPECT_FALSE(options.sendSysEx()->isChecked());
}

TEST(SendOptionsMenu, TicksFollowFlagsAfterALoad) {
    test::QtApp();
    QMenu settings;
    std::atomic<int16_t> bank{0};
    std::atomic<int16_t> sysex{-1};
    SendOptionsMenu options(&settings, bank, sysex);
    EXPECT_FALSE(options.sendBankSelect()->isChecked());
    EXPECT_TRUE(options.sendSysEx()->isChecked());
    bank = -1;
    sysex = 0;
    options.syncFromFlags();
    EXPECT_TRUE(options.sendBankSelect()->isChecked());
    EXPECT_FALSE(options.sendSysEx()->isChecked());
}

}  // namespace
}  // namespace velmora
