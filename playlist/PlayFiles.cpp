#include "playlist/PlayFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace velmora {

namespace {

constexpr std::string_view kPlayFolderPrefix = "Play-";

// Empties one extraction folder of our own files and removes it, unless
// another running copy holds it.
void RemoveExtractionFolder(const std::filesystem::path& folder) {
    if (!EmptyOwnedFolder(folder)) return;
    // Empty now, unless something not ours is inside; rmdir then fails and
    // leaves it, and it never follows a link put in the folder's place.
    ::rmdir(folder.c_str());
}

}  // namespace

std::string PlayFiles::NewExtractionFolder() {
    if (!pending_.folder.empty()) Failed();  // a start that never said how it went
    const std::optional<std::filesystem::path> work = WorkDir();
    if (!work) return {};
    std::string name = (*work / (std::string(kPlayFolderPrefix) + "XXXXXX")).string();
    // mkdtemp makes a new folder of mode 0700 under a name no one else has.
    if (::mkdtemp(name.data()) == nullptr) return {};
    pending_.folder = name;
    pending_.held = OwnedFolder::Open(name, true);
    return name;
}

void PlayFiles::NoteConverted(const std::string& path) { pending_.converted = path; }

void PlayFiles::Started() {
    Remove(playing_, pending_);
    playing_ = std::move(pending_);
    pending_ = {};
}

void PlayFiles::Failed() {
    Remove(pending_, playing_);
}

void PlayFiles::RemoveAll() {
    Remove(pending_, {});
    Remove(playing_, {});
}

void PlayFiles::Remove(Set& doomed, const Set& keep) {
    if (!doomed.folder.empty() && doomed.folder != keep.folder) {
        if (doomed.held) {
            doomed.held->RemoveOwnFiles();
            doomed.held.reset();
            ::rmdir(doomed.folder.c_str());
        } else {
            RemoveExtractionFolder(doomed.folder);
        }
    }
    if (!doomed.converted.empty() && doomed.converted != keep.converted) {
        const std::filesystem::path p(doomed.converted);
        const std::string name = p.filename().string();
        if (std::optional<OwnedFolder> folder = OwnedFolder::Open(p.parent_path()))
            folder->RemoveOwnFiles([&](std::string_view n) { return n == name; });
    }
    doomed = {};
}

void RemovePlayLeftovers() {
    const std::optional<std::filesystem::path> work = WorkDir();
    if (!work) return;
    const std::optional<OwnedFolder> own = OwnedFolder::Open(*work);
    if (!own) return;
    std::vector<std::string> folders;
    if (DIR* d = ::fdopendir(::dup(own->fd()))) {
        while (const dirent* e = ::readdir(d)) {
            const std::string_view n = e->d_name;
            if (n.substr(0, kPlayFolderPrefix.size()) != kPlayFolderPrefix) continue;
            struct stat st {};
            if (::fstatat(own->fd(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) folders.emplace_back(n);
        }
        ::closedir(d);
    }
    for (const std::string& f : folders) RemoveExtractionFolder(*work / f);
}

}  // namespace velmora
