#pragma once
// The command lines of the archivers: extraction of named members into a
// folder, and adding files to an LZH archive. Any thread; no shared state.

#include "plugins/ArchiverApi.h"
#include "plugins/archiver/ArchiveReader.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::archiver {

// Words of a command line: blanks separate them, double quotes group blanks
// into a word and are themselves dropped.
std::vector<std::string> SplitCommandLine(std::string_view line);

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

// Adds the files to the LZH archive (created when missing). Each argument is
// a file or a wildcard in its last part ("folder/*.*"); only regular files
// are taken. Members of an existing archive stay, except those that a new
// file of the same name (any ASCII case) replaces. The archive is written
// beside its final name and then renamed over it.
CommandResult AddToLzh(const std::string& archivePath, const std::vector<std::string>& files);

// The whole command function of a plugin.
CommandResult RunCommand(ArchiveFormat format, std::string_view commandLine);

}  // namespace velmora::archiver
