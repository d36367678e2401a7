#pragma once
// Paths and play-list entries. Paths are Linux paths with "/"; a path that
// runs through an archive is the archive's path, "/", and the member's name.
// Pure functions of text; any thread.

#include "playlist/PlayListEntry.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Blanks trimmed at both ends, then one double quote removed at the start
// and one at the end where present.
std::string Unquote(std::string_view text);

// Blanks (space, tab, CR, LF) trimmed at both ends.
std::string TrimBlanks(std::string_view text);

// The part after the last "/", or the whole path when it holds none.
std::string FileNameOf(std::string_view path);

// The part before the last "/"; "/" itself for a file in the root folder;
// empty when the path holds no "/".
std::string FolderOf(std::string_view path);

// Folder + "/" + name, without a second "/" when the folder ends with one
// and without any when the folder is empty.
std::string JoinPath(std::string_view folder, std::string_view name);

// The full path of a plain entry; of an archive entry, the archive's path.
std::string EntryPathOf(const PlayListEntry& entry);
// The line a list file holds for the entry: its path, and for an archive
// entry the archive's path, "/" and the member's name.
std::string EntryLineOf(const PlayListEntry& entry);

// An entry for a path that may run through an archive: when the folder part
// ends in ".lzh" or ".zip" (any case) it is the archive. A text without "/"
// gives an entry whose three fields are empty.
PlayListEntry SplitEntryPath(std::string_view text);

// A path list: paths separated by NUL; the list ends at the first empty piece.
std::vector<std::string> SplitPathList(std::string_view text);

}  // namespace velmora
