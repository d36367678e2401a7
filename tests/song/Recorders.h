#pragma once
// Test doubles for what the loader shows: they write down every call.

#include "platform/MessageBox.h"
#include "song/SongView.h"

#include <string>
#include <vector>

namespace velmora::test {

class RecordingView final : public SongView {
public:
    void setBusyPointer(bool busy) override { calls.push_back(busy ? "busy on" : "busy off"); }
    void setTitleCaption(std::string_view text) override { calls.push_back("title " + std::string(text)); }
    void setTimeBaseLabel(std::string_view text) override { calls.push_back("timebase " + std::string(text)); }
    void setBeatLabel(std::string_view text) override { calls.push_back("beat " + std::string(text)); }
    void enablePositionSlider() override { calls.push_back("slider on"); }
    std::vector<std::string> calls;
};

class RecordingMessages final : public MessageSink {
public:
    void showError(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

}  // namespace velmora::test
