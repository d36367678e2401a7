#pragma once
// What the engine knows of the play list: the current position, which the
// sequencer thread moves at the end of a song, and who starts the entry it
// chose. The list itself (its entries, its menu, the navigation, the play
// request) is playlist/.

#include <atomic>
#include <cstdint>

namespace velmora {

inline constexpr int kPlayListCapacity = 1000;

// PlayIndex and PlayCount. The play list writes both on the UI thread; the
// sequencer thread reads both and writes PlayIndex at the end of a song.
struct PlayPosition {
    std::atomic<int32_t> playIndex{1};  // PlayIndex: 1-based current entry
    std::atomic<int32_t> playCount{0};  // PlayCount: 0 = no list

    int32_t PlayIndex() const { return playIndex.load(std::memory_order_relaxed); }
    int32_t PlayCount() const { return playCount.load(std::memory_order_relaxed); }
};

// The play list's side of OpenSMFProc: the sequencer has chosen the next
// PlayIndex and the UI thread starts that entry. UI thread only.
class EntryStarter {
public:
    virtual ~EntryStarter() = default;
    virtual void PlayCurrentEntry() = 0;
    // False while a start must wait (a message box is open, or a play
    // request of the list is still running): the request is kept and served
    // once this turns true.
    virtual bool readyToStart() const { return true; }
};

}  // namespace velmora
