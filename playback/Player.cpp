#include "playback/Player.h"

#include <thread>

namespace velmora {

Player::Player(PlayerDeps deps, EngineSettings settings)
    : deps_(std::move(deps)), notices_(std::make_shared<PortNoticeFlags>()) {
    ApplySettings(settings);
    state_.nextEvent.assign(1, 0);
}

Player::~Player() { StopAndClosePort(); }

void Player::ApplySettings(const EngineSettings& s) {
    Store(mTimerMs_, s.mTimerMs < 1 ? 1 : s.mTimerMs);
    Store(repeatMode_, StoredRepeatMode(s.repeatMode));
    Store(easyDeltaTime_, s.easyDeltaTime);
    Store(sendBankSelect_, s.sendBankSelectSetting);
    Store(sendSysEx_, s.sendSysEXSetting);
}

EngineSettings Player::settings() const {
    EngineSettings s;
    s.mTimerMs = Load(mTimerMs_);
    s.repeatMode = RepeatModeFromStored(Load(repeatMode_));
    s.easyDeltaTime = Load(easyDeltaTime_);
    s.sendBankSelectSetting = Load(sendBankSelect_);
    s.sendSysEXSetting = Load(sendSysEx_);
    return s;
}

void Player::SetRepeatMode(RepeatMode mode) { Store(repeatMode_, StoredRepeatMode(mode)); }
void Player::SetSendBankSelect(bool on) { Store(sendBankSelect_, static_cast<int16_t>(on ? -1 : 0)); }
void Player::SetSendSysEx(bool on) { Store(sendSysEx_, static_cast<int16_t>(on ? -1 : 0)); }

bool Player::startTimer() {
    lastElapsed_ = deps_.clock.nowMs() - state_.startTick.load(std::memory_order_relaxed);
    return deps_.timer.start(static_cast<uint32_t>(Load(mTimerMs_)), [this] { SequencerTick(); });
}

// Returns after a tick already running has finished, so the caller owns the
// song state from here on.
void Player::stopTimer() { deps_.timer.stop(); }

bool Player::ServiceOpenSmfProc() {
    // Both requests are taken and both served: a mark request that arrives
    // close to the end of a song must not swallow the start of the next one.
    const bool marks = panel_.markRequest.exchange(0, std::memory_order_acq_rel) != 0;
    const bool next = panel_.startNextRequest.exchange(0, std::memory_order_acq_rel) != 0;
    if (marks) deps_.view.paintModuleMarks();
    if (next && entryStarter_ != nullptr) {
        // A song that ended under a message box is followed once the box has
        // closed: the request stays, and the drawing timer brings it back.
        // The sequencer timer is stopped at that point, so nothing else
        // writes the request meanwhile.
        if (entryStarter_->readyToStart())
            entryStarter_->PlayCurrentEntry();
        else
            Store(panel_.startNextRequest, 1);
    }
    return marks || next;
}

bool Player::OpenSmfProcPending() const {
    return Load(panel_.markRequest) != 0 || Load(panel_.startNextRequest) != 0;
}

void Player::StopAndClosePort() {
    stoppedAndClosed_ = true;
    stopTimer();
    if (out_.load(std::memory_order_acquire) != nullptr) {
        ResetOutput();
        ClosePort();
    }
    Store(state_.stopped, int16_t{-1});
}

}  // namespace velmora
