#pragma once
// Messages the user must see: error icon, OK button, caption "Velmora".
// The program shows a QMessageBox; tests install a recorder, so no test ever
// blocks on a dialog.

#include <string>

namespace velmora {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void showError(const std::string& text) = 0;  // UI thread only; text is UTF-8
    // The same with the information icon.
    virtual void showInfo(const std::string& text) { showError(text); }
    // True while one of these boxes waits for the user (UI thread).
    virtual bool boxOpen() const { return false; }
};

}  // namespace velmora
