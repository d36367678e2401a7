// Resident mode, the complete exits and a second start's hand-over, on the
// program with recording devices and a manual clock.

#include "tests/app/AppFixture.h"

#include "app/CtlWnd.h"
#include "display/ControlPanel.h"
#include "display/MainWnd.h"
#include "display/SliderKnob.h"
#include "playback/Player.h"
#include "playlist/PlayList.h"

namespace velmora::test {
namespace {

class ResidentModeTest : public ProgramTest {
protected:
    void goResident(const std::string& song) {
        program().Start(song);
        timer.advance(20);
        program().ctlWnd().close();
        ASSERT_TRUE(program().residentHidden());
    }
    bool finished = false;
};

TEST_F(ResidentModeTest, ExitLeavesTheProgramRunningHiddenWithTheKnobBackAtItsStart) {
    goResident(WriteFile("tiny.mid", TinySong()));
    EXPECT_FALSE(program().ended());
    EXPECT_FALSE(program().mainWnd().isVisible());
    EXPECT_FALSE(program().player().PortOpen());
    EXPECT_EQ(program().ctlWnd().testParts().CTLBase->knobLeft(), 2100);
    // Without a list, Next and Previous have nothing to play.
    const size_t sent = service.recorders[0].size();
    program().playList().PlayNextEntry();
    program().playList().PlayPrevEntry();
    EXPECT_FALSE(program().player().PortOpen());
    EXPECT_EQ(service.recorders[0].size(), sent);
}

TEST_F(ResidentModeTest, HandOverWithASongShowsTheWindowsAndPlaysItAsANewList) {
    goResident(WriteFile("tiny.mid", TinySong()));
    const std::string second = WriteFile("second.mid", GsThenXgSong());
    bool residentLeft = false;
    QObject::connect(&program(), &Program::residentChanged, [&](bool r) { residentLeft = !r; });

    program().HandOver({QString::fromStdString(second)});
    EXPECT_TRUE(residentLeft);
    EXPECT_FALSE(program().residentHidden());
    EXPECT_TRUE(program().mainWnd().isVisible());
    EXPECT_TRUE(program().ctlWnd().isVisible());
    EXPECT_EQ(program().player().state().currentFile, "second.mid");
    EXPECT_EQ(program().playList().PlayCount(), 1);
    EXPECT_TRUE(program().player().PortOpen());
    EXPECT_TRUE(timer.running());
}

TEST_F(ResidentModeTest, HandOverWithoutPathFromResidentShowsTheWindowsWithNoSong) {
    goResident(WriteFile("tiny.mid", TinySong()));
    program().HandOver({});
    EXPECT_FALSE(program().residentHidden());
    EXPECT_TRUE(program().ctlWnd().isVisible());
    EXPECT_TRUE(program().player().state().currentFile.empty());
    EXPECT_EQ(program().playList().PlayCount(), 0);
    EXPECT_FALSE(timer.running());
}

TEST_F(ResidentModeTest, HandOverWhileRunningReplacesTheSong) {
    program().Start(WriteFile("tiny.mid", TinySong()));
    const std::string second = WriteFile("second.mid", GsThenXgSong());
    program().HandOver({QString::fromStdString(second)});
    EXPECT_EQ(program().player().state().currentFile, "second.mid");
    // A minimised control window comes back, and the main window with it.
    program().ctlWnd().setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    program().HandOver({});
    QCoreApplication::processEvents();
    EXPECT_FALSE(program().ctlWnd().isMinimized());
    EXPECT_TRUE(program().mainWnd().isVisible());
    EXPECT_EQ(program().player().state().currentFile, "second.mid");
}

TEST_F(ResidentModeTest, CompleteExitsEndTheProgramRunningOrResident) {
    // Each way to the complete exit, from running and from resident mode.
    const std::function<void(Program&)> ways[] = {
        [](Program& p) { p.RequestFullExit(); },
        [](Program& p) { p.ctlWnd().testParts().ExitProgramFt->trigger(); },
        [](Program& p) {
            p.SetSessionEnding();
            p.ctlWnd().close();
        },
    };
    for (bool resident : {false, true}) {
        for (const auto& way : ways) {
            ProgramDeps deps{service, clock, timer};
            deps.messages = &messages;
            deps.runDisplayTimers = false;
            Program p(deps);
            bool ended = false;
            QObject::connect(&p, &Program::finished, [&] { ended = true; });
            p.Start(WriteFile("tiny.mid", TinySong()));
            if (resident) p.ctlWnd().close();
            EXPECT_EQ(p.residentHidden(), resident);
            way(p);
            EXPECT_TRUE(p.ended()) << resident;
            EXPECT_TRUE(ended) << resident;
            EXPECT_FALSE(p.player().PortOpen());
            EXPECT_FALSE(p.ctlWnd().isVisible());
        }
    }
}

// A timer that cannot be created.
class FailingTimer final : public PeriodicTimer {
public:
    bool start(uint32_t, std::function<void()>) override { return false; }
    void stop() override {}
    bool running() const override { return false; }
};

TEST_F(ResidentModeTest, TimerFailureOfThePlayRequestExitsCompletely) {
    FailingTimer failing;
    ProgramDeps deps{service, clock, failing};
    deps.messages = &messages;
    deps.runDisplayTimers = false;
    Program p(deps);
    bool ended = false;
    QObject::connect(&p, &Program::finished, [&] { ended = true; });
    p.Start(WriteFile("tiny.mid", TinySong()));
    QCoreApplication::processEvents();
    EXPECT_FALSE(messages.shown.empty());
    EXPECT_TRUE(p.fullExit());
    EXPECT_TRUE(p.ended());
    EXPECT_TRUE(ended);
    EXPECT_FALSE(p.residentHidden());
}

}  // namespace
}  // namespace velmora::test
