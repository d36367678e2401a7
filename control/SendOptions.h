#pragma once
// The two send options of the settings menu: whether the song's bank selects
// and its system exclusive messages reach the port at all. The engine keeps
// the flags (SendBankSelectSetting, SendSysEXSetting) that the sequencer
// thread reads; the menu only sets them, on the UI thread.

#include <QObject>

#include <functional>

class QAction;
class QMenu;

namespace velmora {

class SendOptionsMenu : public QObject {
    Q_OBJECT
public:
    using SetFlag = std::function<void(bool on)>;

    // Adds the sub-menu "送出イベント" to `settingsMenu`; a click toggles
    // the entry's tick and hands the new state to its setter.
    SendOptionsMenu(QMenu* settingsMenu, SetFlag setSendBankSelect, SetFlag setSendSysEx,
                    QObject* parent = nullptr);

    QMenu* sendEvent() const { return sendEvent_; }             // SendEvent
    QAction* sendBankSelect() const { return sendBankSelect_; } // SendBankSelect
    QAction* sendSysEx() const { return sendSysEx_; }           // SendSysEX

    // Ticks the entries after the settings load (both on in a first run).
    // Nothing is sent to the setters.
    void setTicks(bool sendBankSelect, bool sendSysEx);

private:

    QMenu* sendEvent_;
    QAction* sendBankSelect_;
    QAction* sendSysEx_;
    SetFlag setBank_;
    SetFlag setSysEx_;
};

}  // namespace velmora
