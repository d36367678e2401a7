/*
 * Builds the two tables, the main window and the control panel anew for each test and hands out
 * their inner parts. Tests write to state and panel, trigger a step on main, ctl or drawing(), and
 * look at the resulting pictures and widgets.
 */
#pragma once
// Both windows' display parts over fresh tables, with the event-loop yield
// switched off so a test drives every step itself.

#include "QtApp.h"
#include "display/ControlPanel.h"
#include "display/KeyboardPage.h"
#include "display/MainWnd.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test {

class DisplayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs the application object before the first widget is made.
        EnsureQtApp();
        state = std::make_unique<ChannelState>();
        panel = std::make_unique<PanelState>();
        main = std::make_unique<MainWnd>(*state, *state, *panel);
        ctl = std::make_unique<ControlPanel>(*panel, main->shown(), nullptr);
        main->setYield({});
        main->setControlPanel(ctl.get());
        main->InitDisplay();
        main->LayoutStrips();
    }

    DrawingPass& drawing() const { return *main->testParts().pass; }
    ChannelShown& shown() const { return *main->testParts().shown; }
    KeyboardPage::TestParts keys() const { return main->testParts().KeyBoradWnd->testParts(); }
    // The bodies of both pixel helpers are in StripDrawingTest.cpp.
    QRgb keyPixel(int x, int y) const;
    QRgb meterPixel(int x, int y) const;

    // Members are destroyed in reverse order, so the windows go before the tables they refer to.
    std::unique_ptr<ChannelState> state;
    std::unique_ptr<PanelState> panel;
    std::unique_ptr<MainWnd> main;
    std::unique_ptr<ControlPanel> ctl;
};

inline QImage Cell(const QImage& img, int x, int y, int w, int h) { return img.copy(x, y, w, h); }

}  // namespace velmora::test
