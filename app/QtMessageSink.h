#pragma once
// The program's message boxes: error icon, one OK button, caption "Velmora".
// UI thread only; each box waits for the user (the window below stays put).

#include "platform/MessageBox.h"

class QWidget;

namespace velmora {

class QtMessageSink final : public MessageSink {
public:
    // The box is centred over `owner` when there is one.
    explicit QtMessageSink(QWidget* owner = nullptr) : owner_(owner) {}
    void setOwner(QWidget* owner) { owner_ = owner; }
    void showError(const std::string& text) override;
    void showInfo(const std::string& text) override;
    bool boxOpen() const override { return open_ > 0; }

private:
    void show(int icon, const std::string& text);

    QWidget* owner_;
    int open_ = 0;  // boxes waiting, one inside another while events run
};

}  // namespace velmora
