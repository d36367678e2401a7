#include "control/SendOptions.h"

#include <QAction>
#include <QMenu>

namespace velmora {

SendOptionsMenu::SendOptionsMenu(QMenu* settingsMenu, std::atomic<int16_t>& sendBankSelect,
                                 std::atomic<int16_t>& sendSysEx, QObject* parent)
    : QObject(parent), bankFlag_(sendBankSelect), sysExFlag_(sendSysEx) {
    sendEvent_ = settingsMenu->addMenu(QStringLiteral("送出イベント"));
    sendEvent_->setObjectName(QStringLiteral("SendEvent"));
    sendBankSelect_ = sendEvent_->addAction(QStringLiteral("バンクセレクト"));
    sendBankSelect_->setObjectName(QStringLiteral("SendBankSelect"));
    sendSysEx_ = sendEvent_->addAction(QStringLiteral("システムエクスクルーシブ"));
    sendSysEx_->setObjectName(QStringLiteral("SendSysEX"));
    for (QAction* a : {sendBankSelect_, sendSysEx_}) a->setCheckable(true);
    connect(sendBankSelect_, &QAction::triggered, this, [this] { toggle(sendBankSelect_, bankFlag_); });
    connect(sendSysEx_, &QAction::triggered, this, [this] { toggle(sendSysEx_, sysExFlag_); });
    syncFromFlags();
}

void SendOptionsMenu::syncFromFlags() {
    sendBankSelect_->setChecked(bankFlag_.load(std::memory_order_relaxed) == -1);
    sendSysEx_->setChecked(sysExFlag_.load(std::memory_order_relaxed) == -1);
}

void SendOptionsMenu::toggle(QAction* entry, std::atomic<int16_t>& flag) {
    // Qt has already flipped the check mark; the flag follows what it shows
    // now, which is the opposite of what it showed at the click.
    flag.store(entry->isChecked() ? int16_t{-1} : int16_t{0}, std::memory_order_relaxed);
}

}  // namespace velmora
