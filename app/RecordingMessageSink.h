#pragma once
// The message boxes of tests: every text is kept and nothing waits, so no
// test ever blocks on a dialog. UI thread only.

#include "platform/MessageBox.h"

#include <string>
#include <vector>

namespace velmora {

class RecordingMessageSink final : public MessageSink {
public:
    void showError(const std::string& text) override { shown.push_back(text); }
    // Kept with the others, and apart by its icon.
    void showInfo(const std::string& text) override {
        shown.push_back(text);
        infos.push_back(text);
    }
    bool boxOpen() const override { return open; }
    std::vector<std::string> shown;
    std::vector<std::string> infos;
    bool open = false;  // a test's stand-in for a box waiting for the user
};

}  // namespace velmora
