/*
 * Checks a sub-menu with two independent ticks, one for bank select and one for system exclusive
 * messages. The callbacks store the state they are given, and triggering an action stands for a
 * user's click.
 */
#include "control/SendOptions.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/QtTestApp.h"

namespace velmora {
namespace {

class SendOptionsTest : public testing::Test {
protected:
    QApplication& app = test::QtApp();
    QMenu settings{QStringLiteral("設定(&S)")};
    // Empty until its callback runs, so a test can tell "not called" from "called with false".
    std::optional<bool> bank;
    std::optional<bool> sysex;
    SendOptionsMenu options{&settings, [this](bool on) { bank = on; }, [this](bool on) { sysex = on; }};
};

TEST_F(SendOptionsTest, FirstRunTicksBothEntries) {
    EXPECT_EQ(options.sendEvent()->title(), QStringLiteral("送出イベント"));
    EXPECT_EQ(options.sendBankSelect()->text(), QStringLiteral("バンクセレクト"));
    EXPECT_EQ(options.sendSysEx()->text(), QStringLiteral("システムエクスクルーシブ"));
    EXPECT_TRUE(options.sendBankSelect()->isChecked());
    EXPECT_TRUE(options.sendSysEx()->isChecked());
    EXPECT_EQ(settings.actions().size(), 1);  // one sub-menu holds both
}

TEST_F(SendOptionsTest, EachClickTogglesOneSwitch) {
    options.sendBankSelect()->trigger();
    EXPECT_EQ(bank, false);
    EXPECT_FALSE(options.sendBankSelect()->isChecked());
    EXPECT_FALSE(sysex.has_value());  // the other switch is untouched

    options.sendBankSelect()->trigger();
    EXPECT_EQ(bank, true);
    EXPECT_TRUE(options.sendBankSelect()->isChecked());

    options.sendSysEx()->trigger();
    EXPECT_EQ(sysex, false);
    EXPECT_FALSE(options.sendSysEx()->isChecked());
}

TEST_F(SendOptionsTest, LoadedTicksSendNothingAndClicksToggleFromThem) {
    // Sets the ticks without calling back. The click below then starts from the loaded state, so
    // off becomes on and `bank` ends as true.
    options.setTicks(false, true);
    EXPECT_FALSE(bank.has_value());
    EXPECT_FALSE(options.sendBankSelect()->isChecked());
    options.sendBankSelect()->trigger();
    EXPECT_EQ(bank, true);
}

}  // namespace
}  // namespace velmora
