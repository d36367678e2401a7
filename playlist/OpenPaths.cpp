#include "playlist/OpenPaths.h"

#include "platform/AsciiCase.h"

#include "playlist/EntryPath.h"
#include "playlist/ListFile.h"
#include "playlist/PlayList.h"
#include "song/FileType.h"
#include "song/LoadSong.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

namespace velmora {

namespace {

// Several paths may be refused in one opening: each message names its file.
void Show(const OpenSources& s, const std::string& path, std::string_view text) {
    s.messages.showError(NamingTheFile(FileNameOf(path), text));
}

std::string LowerSuffix(std::string_view name) {
    return AsciiLowered(name.size() >= 3 ? name.substr(name.size() - 3) : name);
}

}  // namespace

bool CheckPlayable(const std::string& path, const OpenSources& sources) {
    switch (PathKindOf(path)) {
        case PathKind::RegularFile: break;
        case PathKind::NotAFile: Show(sources, path, msg::kNotReadable); return false;
        default: Show(sources, path, msg::kNotFound); return false;  // a folder does not count as a file
    }
    switch (FileTypeOf(path)) {
        case FileType::Smf:
        case FileType::Rmi:
        case FileType::ListFile:
        case FileType::Lzh:
        case FileType::Zip: return true;
        case FileType::Recomposer:
            if (sources.ConverterPresent()) return true;
            Show(sources, path, msg::kNoConverter);
            return false;
        case FileType::Other: break;
    }
    Show(sources, path, msg::kUnsupported);
    return false;
}

std::vector<std::string> ListFolderSongs(const std::string& folder, bool converterPresent) {
    static constexpr std::array<std::string_view, 7> kOrder = {"mid", "rmi", "rcp", "g18", "g36", "r18", "r36"};
    const size_t kinds = converterPresent ? kOrder.size() : 2;
    std::array<std::vector<std::string>, kOrder.size()> byKind;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    if (ec) return {};
    for (; it != end; it.increment(ec)) {
        if (ec) return {};
        const std::string name = it->path().filename().string();
        const std::string suffix = LowerSuffix(name);
        for (size_t k = 0; k < kinds; ++k) {
            if (suffix != kOrder[k]) continue;
            std::error_code fe;
            // Sub-folders and devices are not songs, whatever their names.
            if (std::filesystem::is_regular_file(it->path(), fe)) byKind[k].push_back(name);
            break;
        }
    }
    // The directory's own order means nothing on Linux file systems: by
    // name, letters compared without regard to case, as the folders of the
    // songs' home system list them.
    const auto byName = [](const std::string& a, const std::string& b) {
        const std::string la = AsciiLowered(a), lb = AsciiLowered(b);
        return la != lb ? la < lb : a < b;
    };
    std::vector<std::string> out;
    for (size_t k = 0; k < kinds; ++k) {
        std::sort(byKind[k].begin(), byKind[k].end(), byName);
        for (const std::string& name : byKind[k]) out.push_back(JoinPath(folder, name));
    }
    return out;
}

std::vector<PlayListEntry> CollectEntries(const std::vector<std::string>& paths, const OpenSources& sources) {
    std::vector<PlayListEntry> out;
    for (const std::string& piece : paths) {
        const std::string path = Unquote(piece);
        if (path.empty()) continue;  // an empty piece names nothing
        // A folder opens its songs, as the folder command does.
        if (PathKindOf(path) == PathKind::Folder) {
            for (const std::string& song : ListFolderSongs(path, sources.ConverterPresent()))
                out.push_back(PlayListEntry{FileNameOf(song), FolderOf(song), {}});
            continue;
        }
        if (!CheckPlayable(path, sources)) continue;
        switch (FileTypeOf(path)) {
            case FileType::ListFile: {
                std::vector<PlayListEntry> read = ReadListFile(path, sources.messages);
                out.insert(out.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
                break;
            }
            case FileType::Lzh:
            case FileType::Zip:
                if (sources.listArchive) {
                    std::vector<PlayListEntry> members = sources.listArchive(path);
                    out.insert(out.end(), std::make_move_iterator(members.begin()),
                               std::make_move_iterator(members.end()));
                }
                break;
            default: out.push_back(PlayListEntry{FileNameOf(path), FolderOf(path), {}}); break;
        }
    }
    return out;
}

std::string LeftOutMessage(int32_t leftOut) {
    return "リストに入るのは" + std::to_string(kPlayListCapacity) + "曲までです。" + std::to_string(leftOut) +
           "曲は入りませんでした";
}

OpenResult OpenPaths(const std::vector<std::string>& paths, PlayList& list, const OpenSources& sources) {
    // Decided before anything is read: a list that exists now gets the new
    // entries behind it in append mode; the old list stays in force until
    // the new one is installed.
    const bool append = list.OpeningAppends();
    int32_t n = append ? list.PlayCount() : 0;
    std::vector<PlayListEntry> entries = CollectEntries(paths, sources);
    OpenResult r;
    for (PlayListEntry& e : entries) {
        if (n >= kPlayListCapacity) {
            ++r.leftOut;
            continue;
        }
        list.SetEntry(++n, std::move(e));
        ++r.added;
    }
    if (r.leftOut > 0) sources.messages.showError(LeftOutMessage(r.leftOut));
    if (r.added > 0) list.RebuildFileList(n, append);
    return r;
}

}  // namespace velmora
