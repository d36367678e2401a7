#pragma once
// Something that plays along with the song (the program's WRD window): the
// engine tells it when a song starts and goes, and when the transport
// pauses, resumes, stops or moves, and keeps the song position in ticks
// exact while it follows. What it shows, and where its files come from, the
// engine does not know. Every method has a do-nothing default.
//
// UI thread, except following(), engaged() and repeated(), which the
// sequencer thread calls: they must not block or allocate.

#include <cstdint>
#include <string>

namespace velmora {

class SongFollower {
public:
    virtual ~SongFollower() = default;
    // A song is about to play (its fields are set, its timer not yet
    // started); sourcePath is the song file as the user has it, before any
    // unwrapping or conversion.
    virtual void songStarting(const std::string& sourcePath) { (void)sourcePath; }
    // The song is gone (no song any more).
    virtual void songCleared() {}
    virtual void paused() {}
    virtual void resumed() {}
    // Stop: the song goes back to its start.
    virtual void stopped() {}
    // The song position moved to ms (a seek or the end of a wind).
    virtual void located(uint32_t ms) { (void)ms; }

    // True while it follows the song: the tick then keeps SongTick exact.
    virtual bool following() const { return false; }
    // True while following and able to act on a restart.
    virtual bool engaged() const { return false; }
    // The single-song repeat began the song again in place (sequencer
    // thread; called only while engaged()).
    virtual void repeated() {}
};

}  // namespace velmora
