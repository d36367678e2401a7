#include "playlist/PackSongs.h"

#include "platform/AsciiCase.h"

#include "platform/WorkDir.h"
#include "playlist/ArchiveAccess.h"
#include "playlist/EntryPath.h"

#include <set>

namespace velmora {

namespace {

namespace fs = std::filesystem;

void Empty(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code rm;
        fs::remove_all(it->path(), rm);
    }
}

}  // namespace

std::vector<std::string> PackedNames(std::span<const PlayListEntry> entries) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const PlayListEntry& e : entries) {
        std::string name = e.fileName;
        const size_t dot = name.rfind('.');
        const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
        const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
        for (int n = 2; taken.count(AsciiLowered(name)) != 0; ++n) name = stem + "(" + std::to_string(n) + ")" + ext;
        taken.insert(AsciiLowered(name));
        names.push_back(name);
    }
    return names;
}

bool PackSongsIntoLzh(const std::string& archivePath, std::span<const PlayListEntry> entries, ArchiveAccess& archives,
                      const fs::path& staging, MessageSink& messages) {
    const auto fail = [&](const std::string& why) {
        messages.showError(std::string(msg::kLzhNotWritten) + "\n" + archivePath + (why.empty() ? "" : "\n" + why));
        Empty(staging);
        return false;
    };
    if (std::optional<std::string> why = PreparePrivateFolder(staging)) return fail(*why);
    Empty(staging);
    const std::vector<std::string> names = PackedNames(entries);
    std::vector<std::string> staged;
    for (size_t k = 0; k < entries.size(); ++k) {
        const PlayListEntry& e = entries[k];
        const std::string source = e.archive.empty() ? JoinPath(e.folder, e.fileName) : archives.ExtractEntry(e);
        if (source.empty()) continue;
        const fs::path copy = staging / names[k];
        std::error_code ec;
        // Only the song's bytes travel: no link, no device, no permissions of the source.
        if (!fs::is_regular_file(source, ec)) continue;
        fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec);
        if (ec) continue;
        fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, ec);
        staged.push_back(copy.string());
    }
    if (staged.empty()) return fail("");
    const bool ok = archives.AddToLzh(archivePath, staged);
    Empty(staging);
    if (!ok) return fail("");
    return true;
}

}  // namespace velmora
