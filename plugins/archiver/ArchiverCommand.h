#pragma once
// The command lines of the archivers: extraction of named members into a
// folder, and adding files to an LZH archive. Any thread; no shared state.

#include "plugins/ArchiverApi.h"
#include "plugins/archiver/ArchiveReader.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::archiver {

// Words of a command line: blanks separate them, double quotes group blanks
// into a word and are themselves dropped.
std::vector<std::string> SplitCommandLine(std::string_view line);

// The same words, each marked when any part of it was quoted: only a word
// that begins with "-" and was not quoted is a switch, so a quoted member
// or file name that begins with "-" stays a name.
struct CommandWord {
    std::string text;
    bool quoted = false;
};
std::vector<CommandWord> SplitCommandWords(std::string_view line);

struct CommandResult {
    int code = kArchiverOk;
    std::string message;  // names what went wrong, one line per member; "" when all went well
};

// Extracts the members matching `patterns` (all members when empty) into
// `folder`, each by its base name alone. Regular-file members only; an old
// file or link of the name is removed first and the new file is made 0600.
// A member above the size limit, or above the ratio limit once past 1 MiB,
// is refused (kArchiverTooLarge) and leaves no file; so is whatever would
// take one command past 256 MiB or 4096 files in all.
CommandResult ExtractMembers(const std::string& archivePath, ArchiveFormat format,
                             const std::filesystem::path& folder, const std::vector<std::string>& patterns);

// One member asked for: a plain name or a wildcard over base names, or, with
// `index`, the member of that stored path (the path it was listed with) that
// is the index-th regular member in archive order, counted from 0 as the find
// functions report them. When the member there has another path (the
// archive changed since), the first later member of that path is taken.
// Whatever was asked, a member is written by its base name alone.
struct MemberRequest {
    std::string name;
    std::optional<size_t> index;
};
CommandResult ExtractRequested(const std::string& archivePath, ArchiveFormat format,
                               const std::filesystem::path& folder, const std::vector<MemberRequest>& requests);

enum class LzhWrite {
    Add,     // members of an existing archive stay, except those a new file of the same name replaces
    Replace  // a new archive of the files alone takes the place of an existing one
};

// Writes the files into the LZH archive (created when missing). Each
// argument is a file or a wildcard in its last part ("folder/*.*"); only
// regular files are taken, and one that cannot be read is named in the
// result. Names are compared without regard to ASCII case. The archive is
// written member by member into a file beside its final name, unnamed while
// it is written where the file system allows, and then renamed over it, so
// that what is held in memory is one member at a time; the old members that
// adding reads back count against the command's total limit. An existing
// archive keeps its mode; a link in its place is followed when it leads to a
// regular file, anything else there (a folder, a device, a link to nothing)
// is refused and left alone.
CommandResult AddToLzh(const std::string& archivePath, const std::vector<std::string>& files,
                       LzhWrite mode = LzhWrite::Add);

// The whole command function of a plugin.
CommandResult RunCommand(ArchiveFormat format, std::string_view commandLine);

}  // namespace velmora::archiver
