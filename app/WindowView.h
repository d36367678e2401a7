#pragma once
// The engine's view of the two windows: what the play request, the transport
// and the port change show goes to the panel, the strips and the menus here.
//
// UI thread only; the engine calls it only from UI-thread operations.

#include "playback/PlayerView.h"

#include <functional>

namespace velmora {

class ControlPanel;
class CtlWnd;
class MainWnd;
class Player;

class WindowView final : public PlayerView {
public:
    WindowView() = default;
    // The windows are made after the engine, so they are attached later;
    // `panel` is the control window's CTLBase.
    void attach(Player* player, MainWnd* mainWnd, CtlWnd* ctlWnd, ControlPanel* panel);
    // What a fatal engine failure does: the program's complete exit.
    void setFullExit(std::function<void()> exit) { fullExit_ = std::move(exit); }

    // SongView
    void setBusyPointer(bool busy) override;
    void setTitleCaption(std::string_view text) override;
    void setTimeBaseLabel(std::string_view text) override;
    void setBeatLabel(std::string_view text) override;
    void enablePositionSlider() override;

    // PlayerView
    void setFileNameCaption(std::string_view text) override;
    void setFormatCaption(std::string_view text) override;
    void setPlayPicture(PlayPicture picture) override;
    void paintTotals(uint32_t lengthSec, uint32_t lengthMs) override;
    void clearModuleMarks() override;
    void paintModuleMarks() override;
    void resetPanelDigits() override;
    void paintWindDigits(uint32_t ms) override;
    void setSliderKnob(int32_t leftTwips) override;
    void setPositionTimers(bool on) override;
    void checkPort(int32_t port) override;
    void requestFullExit() override;

private:
    Player* player_ = nullptr;
    MainWnd* main_ = nullptr;
    CtlWnd* ctl_ = nullptr;
    ControlPanel* panel_ = nullptr;
    bool busy_ = false;
    std::function<void()> fullExit_;
};

}  // namespace velmora
