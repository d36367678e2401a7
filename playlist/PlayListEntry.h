#pragma once
// One entry of the play list, which the play request turns into a playing
// song.

#include "playback/PlayPosition.h"

#include <cstdint>
#include <string>
#include <utility>

namespace velmora {

struct PlayListEntry {
    PlayListEntry() = default;
    PlayListEntry(std::string file, std::string inFolder, std::string inArchive = {})
        : fileName(std::move(file)), folder(std::move(inFolder)), archive(std::move(inArchive)) {}

    std::string fileName;  // FileName: without any folder (the member name for an archive entry)
    std::string folder;    // Folder: the folder of the file or of the archive
    std::string archive;   // Archive: empty for a plain file
    // For an entry listed from its archive: the member's stored path and its
    // place among the archive's files (from 0), so that members sharing a
    // name each play their own; empty and -1 when the member is known by
    // FileName alone (an entry read from a list file).
    std::string member;
    int32_t memberIndex = -1;
    bool operator==(const PlayListEntry&) const = default;
};

}  // namespace velmora
