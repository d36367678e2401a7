#pragma once
// The save command's LZH form: copies of the list's songs packed into one
// archive. Each song (taken out of its archive first where it lies in one)
// is copied into a private staging folder under its file name and the
// staging folder's files are added to the archive; songs of the same name
// from different folders all go in, the later ones numbered ("tune(2).mid").
// UI thread only.

#include "platform/MessageBox.h"
#include "playback/PlayListEntry.h"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace velmora {

class ArchiveAccess;

// The names the songs take in the archive, in list order: each entry's file
// name, numbered when an earlier entry took it already (compared without
// regard to case, as the archive's readers may).
std::vector<std::string> PackedNames(std::span<const PlayListEntry> entries);

// Packs the songs into `archivePath` (created, or added to when it exists),
// staging them in `staging`, which is emptied before and after. A song that
// cannot be had is left out without a message (taking it out of its archive
// may show the archiver's own). False, with a message, when nothing could be
// written.
bool PackSongsIntoLzh(const std::string& archivePath, std::span<const PlayListEntry> entries, ArchiveAccess& archives,
                      const std::filesystem::path& staging, MessageSink& messages);

namespace msg {
inline constexpr std::string_view kLzhNotWritten = "圧縮ファイルが保存できません";
}  // namespace msg

}  // namespace velmora
