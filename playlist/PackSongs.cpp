#include "playlist/PackSongs.h"

#include "platform/AsciiCase.h"
#include "platform/TextCodec.h"

#include "platform/WorkDir.h"
#include "playlist/ArchiveAccess.h"
#include "playlist/EntryPath.h"
#include "playlist/NameLines.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

namespace fs = std::filesystem;

// Copies the song's bytes (no link, no device, no permissions of the source)
// into a new file of the staging folder, made through the folder's own
// descriptor so that nothing outside it is ever written.
bool StageCopy(const std::string& source, const OwnedFolder& folder, const std::string& name) {
    const int in = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
    const int out = ok ? ::openat(folder.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
    ok = ok && out >= 0;
    std::vector<char> buffer(64 * 1024);
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ok = false;
            else done += w;
        }
    }
    ::close(in);
    if (out >= 0 && ::close(out) != 0) ok = false;
    if (!ok && out >= 0) ::unlinkat(folder.fd(), name.c_str(), 0);
    return ok;
}


}  // namespace

std::vector<std::string> PackedNames(std::span<const PlayListEntry> entries) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const PlayListEntry& e : entries) {
        // The archive holds every name as text: a name of raw CP932 bytes goes
        // in as the characters it stands for. A double quote cannot travel on
        // the archiver's command line.
        std::string name = DecodeText(e.fileName);
        std::replace(name.begin(), name.end(), '"', '_');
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
    const auto refuse = [&](const std::string& why) {
        messages.showError(std::string(msg::kLzhNotWritten) + "\n" + archivePath + (why.empty() ? "" : "\n" + why));
        return false;
    };
    // A staging folder that is not ours (a link in its place, another user's
    // folder) is refused and never touched; once it is open, everything
    // removed from it is removed through its own descriptor.
    if (std::optional<std::string> why = PreparePrivateFolder(staging)) return refuse(*why);
    const std::optional<OwnedFolder> folder = OwnedFolder::Open(staging, true);
    if (!folder) return refuse(staging.string() + " is in use or not a folder of its own");
    folder->RemoveOwnFiles();

    const std::vector<std::string> names = PackedNames(entries);
    std::vector<std::string> staged, missing;
    for (size_t k = 0; k < entries.size(); ++k) {
        const PlayListEntry& e = entries[k];
        const std::string source = e.archive.empty() ? JoinPath(e.folder, e.fileName) : archives.ExtractEntry(e);
        if (!source.empty() && StageCopy(source, *folder, names[k])) staged.push_back((staging / names[k]).string());
        else missing.push_back(DecodeText(e.archive.empty() ? JoinPath(e.folder, e.fileName)
                                                            : JoinPath(ArchiveAccess::ArchivePathOf(e), e.fileName)));
    }
    if (staged.empty()) {
        folder->RemoveOwnFiles();
        return refuse(std::string(msg::kSongsNotPacked) + NameLines(missing));
    }
    // The archive is made anew with the list's songs alone: the save asked to
    // replace an existing file, not to add to it.
    const bool ok = archives.AddToLzh(archivePath, staged, LzhWrite::Replace);
    folder->RemoveOwnFiles();
    if (!ok) return refuse("");
    if (!missing.empty()) {
        messages.showError(std::string(msg::kSongsNotPacked) + "\n" + archivePath + NameLines(missing));
        return false;
    }
    return true;
}

}  // namespace velmora
