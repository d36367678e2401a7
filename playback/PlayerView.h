#pragma once
// What the engine changes in the windows. UI thread only: the engine calls
// these from operations that run on the UI thread (song start, transport,
// OpenSMFProc service), never from the sequencer thread, which records its
// requests in PanelState instead. Every method has a do-nothing default so
// that tools and tests implement only what they look at.

#include "song/SongView.h"

#include <cstdint>
#include <string_view>

namespace velmora {

// The face of the Play button: PlayPic(0) while stopped or paused,
// PlayPic(1) while playing.
enum class PlayPicture : uint8_t { Stopped = 0, Playing = 1 };

class PlayerView : public SongView {
public:
    // setTitleCaption (TitleCap) comes from SongView.
    virtual void setFileNameCaption(std::string_view text) { (void)text; }  // FileNameCap
    virtual void setFormatCaption(std::string_view text) { (void)text; }    // FormatCap
    virtual void setPlayPicture(PlayPicture picture) { (void)picture; }     // CMD_Play's face
    // PaintTotals: the total time from the song length in seconds and the end
    // position from the song length in milliseconds. Both 0 after ClearSong.
    virtual void paintTotals(uint32_t lengthSec, uint32_t lengthMs) { (void)lengthSec; (void)lengthMs; }
    virtual void clearModuleMarks() {}                       // ClearModuleMarks: marks grey, MIDIName empty
    virtual void paintModuleMarks() {}                       // the marks of PanelState::soundModuleMarks
    virtual void resetPanelDigits() {}                       // ResetPanelDigits
    virtual void paintWindDigits(uint32_t ms) { (void)ms; }  // the four elapsed-time digits while winding
    virtual void setSliderKnob(int32_t leftTwips) { (void)leftTwips; }  // Picture3's left edge, 2100..8920
    // CtlSet and CTLSet2, switched off while a wind or a port change works.
    virtual void setPositionTimers(bool on) { (void)on; }
    // The port menu's check mark (-1 MIDI Mapper, else the device index).
    virtual void checkPort(int32_t port) { (void)port; }
    // The play-list menu's check mark: entry (1-based) ticked, 0 = none.
    virtual void checkPlayListEntry(int32_t entry) { (void)entry; }
    // The sequencer timer could not be created: the program ends completely.
    virtual void requestFullExit() {}
};

}  // namespace velmora
