#pragma once
// The two send options of the settings menu: whether the song's bank selects
// and its system exclusive messages reach the port at all. The dispatcher
// and the system exclusive handler read the flags on the sequencer thread;
// the menu writes them on the UI thread, one relaxed store each.

#include <QObject>

#include <atomic>
#include <cstdint>

class QAction;
class QMenu;

namespace velmora {

class SendOptionsMenu : public QObject {
    Q_OBJECT
public:
    // Adds the sub-menu "送出イベント" to `settingsMenu`. The flags hold -1
    // (sent) or 0 (dropped) and outlive this object.
    SendOptionsMenu(QMenu* settingsMenu, std::atomic<int16_t>& sendBankSelect,
                    std::atomic<int16_t>& sendSysEx, QObject* parent = nullptr);

    QMenu* sendEvent() const { return sendEvent_; }             // SendEvent
    QAction* sendBankSelect() const { return sendBankSelect_; } // SendBankSelect
    QAction* sendSysEx() const { return sendSysEx_; }           // SendSysEX

    // Ticks each entry exactly when its flag is -1 (after the settings load).
    void syncFromFlags();

private:
    void toggle(QAction* entry, std::atomic<int16_t>& flag);

    QMenu* sendEvent_;
    QAction* sendBankSelect_;
    QAction* sendSysEx_;
    std::atomic<int16_t>& bankFlag_;
    std::atomic<int16_t>& sysExFlag_;
};

}  // namespace velmora
