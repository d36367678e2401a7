#pragma once
// One entry of the play list, which the play request turns into a playing
// song.

#include "playback/PlayPosition.h"

#include <string>

namespace velmora {

struct PlayListEntry {
    std::string fileName;  // FileName: without any folder (the member name for an archive entry)
    std::string folder;    // Folder: the folder of the file or of the archive
    std::string archive;   // Archive: empty for a plain file
    bool operator==(const PlayListEntry&) const = default;
};

}  // namespace velmora
