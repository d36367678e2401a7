#pragma once
// The play list as the engine needs it: the entries and the current position.
// The play-list window and the opening operations fill it on the UI thread;
// the sequencer thread writes PlayIndex at the end of a song, so the position
// and the count are atomics.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

inline constexpr int kPlayListCapacity = 1000;

struct PlayListEntry {
    std::string fileName;  // FileName: without any folder (the member name for an archive entry)
    std::string folder;    // Folder: the folder of the file or of the archive
    std::string archive;   // Archive: empty for a plain file
};

struct PlayList {
    // PlayList(0..1000); index 0 is never used. Written only while the
    // sequencer does not read it (the tick reads only the two counters).
    std::vector<PlayListEntry> entries = std::vector<PlayListEntry>(kPlayListCapacity + 1);
    std::atomic<int32_t> playIndex{1};  // PlayIndex: 1-based current entry
    std::atomic<int32_t> playCount{0};  // PlayCount: 0 = no list

    int32_t PlayIndex() const { return playIndex.load(std::memory_order_relaxed); }
    int32_t PlayCount() const { return playCount.load(std::memory_order_relaxed); }
};

}  // namespace velmora
