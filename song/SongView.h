#pragma once
// What the song loader shows while it works. The windows implement it; tests
// and tools use a recorder or the no-op view. UI thread only.

#include <cstdint>
#include <string_view>

namespace velmora {

class SongView {
public:
    virtual ~SongView() = default;
    virtual void setBusyPointer(bool busy) { (void)busy; }                 // SetBusyPointer
    virtual void setTitleCaption(std::string_view text) { (void)text; }    // TitleCap
    virtual void setTimeBaseLabel(std::string_view text) { (void)text; }   // TBLabel
    virtual void setBeatLabel(std::string_view text) { (void)text; }       // BeatLabel
    virtual void enablePositionSlider() {}                                 // Picture3
};

}  // namespace velmora
