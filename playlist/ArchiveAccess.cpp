#include "playlist/ArchiveAccess.h"

#include "platform/WorkDir.h"
#include "playlist/NameLines.h"
#include "plugins/ArchiverApi.h"
#include "platform/AsciiCase.h"
#include "song/FileType.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace velmora {

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A name the command line can carry, a list file line can hold and the work
// folder can hold as it is.
bool UsableName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.size() <= 255 &&
           name.find_first_of("/\"\\\r\n") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// A line break inside a name would split the line of a saved list in two.
bool HasLineBreak(std::string_view name) { return name.find_first_of("\r\n") != std::string_view::npos; }

// A name with its line breaks shown as visible marks, for a message.
std::string Shown(std::string name) {
    std::string out;
    for (char c : name) out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    return out;
}


std::string FolderPartOf(const std::string& path) {
    const size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

ArchiveType ArchiveTypeOf(std::string_view path) {
    switch (FileTypeOf(path)) {
        case FileType::Lzh: return ArchiveType::Lzh;
        case FileType::Zip: return ArchiveType::Zip;
        default: return ArchiveType::None;
    }
}

// One regular member as the find functions report it, with its place among them.
struct ArchiveAccess::StoredFile {
    std::string path;  // stored path, "/" separators
    std::string base;  // the part after its last "/"
    uint32_t size = 0;
    int32_t index = 0;
};

// The resolved functions of one loaded plugin.
struct ArchiveAccess::Api {
    std::unique_ptr<PluginLibrary> library;
    ArchiverOpenArchiveFn openArchive = nullptr;
    ArchiverFindFirstFn findFirst = nullptr;
    ArchiverFindNextFn findNext = nullptr;
    ArchiverCloseArchiveFn closeArchive = nullptr;
    ArchiverCommandFn command = nullptr;
    ArchiverSetCursorModeFn setCursorMode = nullptr;
    ArchiverGetVersionFn getVersion = nullptr;

    bool complete() const {
        return openArchive && findFirst && findNext && closeArchive && command && setCursorMode && getVersion;
    }
};

ArchiveAccess::ArchiveAccess(MessageSink& messages, PluginFolders folders)
    : messages_(messages), folders_(std::move(folders)) {}

ArchiveAccess::~ArchiveAccess() = default;

bool ArchiveAccess::LibraryPresent(ArchiveType type) const {
    if (type == ArchiveType::None) return false;
    return velmora::LibraryPresent(folders_, type == ArchiveType::Lzh ? kUnlhaPlugin : kUnzipPlugin);
}

const ArchiveAccess::Api* ArchiveAccess::api(ArchiveType type) {
    if (type == ArchiveType::None) return nullptr;
    const bool lzh = type == ArchiveType::Lzh;
    std::unique_ptr<Api>& slot = lzh ? lzh_ : zip_;
    const std::string path = FindPlugin(folders_, lzh ? kUnlhaPlugin : kUnzipPlugin);
    if (path.empty()) {
        slot.reset();  // removed since the last use
        return nullptr;
    }
    if (slot && slot->library->path() == path) return slot.get();
    auto loaded = std::make_unique<Api>();
    loaded->library = PluginLibrary::Load(path);
    if (!loaded->library) {
        slot.reset();
        return nullptr;
    }
    const std::string prefix = lzh ? "Unlha" : "UnZip";
    const PluginLibrary& lib = *loaded->library;
    const auto fn = [&](const char* suffix) { return prefix + suffix; };
    loaded->openArchive = lib.Resolve<std::remove_pointer_t<ArchiverOpenArchiveFn>>(fn("OpenArchive").c_str());
    loaded->findFirst = lib.Resolve<std::remove_pointer_t<ArchiverFindFirstFn>>(fn("FindFirst").c_str());
    loaded->findNext = lib.Resolve<std::remove_pointer_t<ArchiverFindNextFn>>(fn("FindNext").c_str());
    loaded->closeArchive = lib.Resolve<std::remove_pointer_t<ArchiverCloseArchiveFn>>(fn("CloseArchive").c_str());
    loaded->command = lib.Resolve<std::remove_pointer_t<ArchiverCommandFn>>(prefix.c_str());
    loaded->setCursorMode = lib.Resolve<std::remove_pointer_t<ArchiverSetCursorModeFn>>(fn("SetCursorMode").c_str());
    loaded->getVersion = lib.Resolve<std::remove_pointer_t<ArchiverGetVersionFn>>(fn("GetVersion").c_str());
    // A file of the right name that is not one of our archivers counts as missing.
    slot = loaded->complete() ? std::move(loaded) : nullptr;
    return slot.get();
}

std::string ArchiveAccess::ArchivePathOf(const PlayListEntry& entry) {
    if (entry.folder.empty() || entry.folder.back() == '/') return entry.folder + entry.archive;
    return entry.folder + "/" + entry.archive;
}

std::vector<PlayListEntry> ArchiveAccess::ListArchiveSongs(const std::string& archivePath, MessageSink* to) {
    MessageSink& messages = to != nullptr ? *to : messages_;
    std::vector<PlayListEntry> entries;
    const Api* a = api(ArchiveTypeOf(archivePath));
    if (a == nullptr) return entries;
    // The entry's folder and archive, as the list file would split them.
    const size_t slash = archivePath.find_last_of('/');
    PlayListEntry proto;
    proto.archive = slash == std::string::npos ? archivePath : archivePath.substr(slash + 1);
    proto.folder = slash == std::string::npos ? std::string() : archivePath.substr(0, slash == 0 ? 1 : slash);

    // One opening serves every extension: each search starts from the first member.
    ArchiveHandle handle = a->openArchive(nullptr, archivePath.c_str(), 1);
    if (handle == nullptr) {
        // A file of the archive's type that the archiver cannot read at all
        // is damaged at its first header (or no archive of that type).
        if (IsRegularFile(archivePath)) messages.showError(std::string(kArchiveUnreadableMessage) + "\n" + archivePath);
        return entries;
    }
    std::vector<StoredFile> files;
    const bool damaged = readMembers(*a, handle, files);
    std::vector<std::string> refused;
    for (std::string_view extension : kArchiveSongExtensions) {
        const std::string suffix = "." + std::string(extension);
        for (const StoredFile& f : files) {
            if (!EndsWithNoCase(f.base, suffix)) continue;
            if (HasLineBreak(f.base)) {
                refused.push_back(Shown(f.base));
                continue;
            }
            if (!UsableName(f.base)) continue;
            PlayListEntry entry = proto;
            entry.fileName = f.base;
            entry.member = f.path;
            entry.memberIndex = f.index;
            entries.push_back(std::move(entry));
        }
    }
    a->closeArchive(handle);
    if (damaged) messages.showError(std::string(kArchiveDamagedMessage) + "\n" + archivePath);
    if (!refused.empty())
        messages.showError(std::string(kLineBreakNameMessage) + "\n" + archivePath + NameLines(refused));
    return entries;
}

bool ArchiveAccess::readMembers(const Api& a, void* handle, std::vector<StoredFile>& files) {
    MemberInfo info{};
    int r = a.findFirst(handle, "*", &info);
    for (; r == 0; r = a.findNext(handle, &info)) {
        info.fileName[sizeof info.fileName - 1] = '\0';
        StoredFile f;
        f.path = info.fileName;
        const size_t cut = f.path.find_last_of('/');
        f.base = cut == std::string::npos ? f.path : f.path.substr(cut + 1);
        f.size = info.originalSize;
        f.index = static_cast<int32_t>(files.size());
        files.push_back(std::move(f));
    }
    return r == kArchiverDamaged;
}

std::string ArchiveAccess::ExtractEntry(const PlayListEntry& entry) { return ExtractEntry(entry, std::string()); }

std::string ArchiveAccess::ExtractEntry(const PlayListEntry& entry, const std::string& into) {
    const std::string archivePath = ArchivePathOf(entry);
    const ArchiveType type = ArchiveTypeOf(archivePath);
    if (type == ArchiveType::None) return {};
    const Api* a = api(type);
    if (a == nullptr) {
        messages_.showError(std::string(type == ArchiveType::Lzh ? kNoUnlhaMessage : kNoUnzipMessage));
        return {};
    }
    if (!UsableName(entry.fileName)) return {};
    std::string folder = into;
    if (folder.empty()) {
        const std::optional<std::filesystem::path> workDir = WorkDir();
        if (!workDir) {
            messages_.showError(std::string(kNoWorkFolderMessage));
            return {};
        }
        folder = workDir->string();
    }
    if (folder.back() != '/') folder += '/';
    const std::string song = folder + entry.fileName;

    const std::string base = CompanionBaseOf(entry.fileName);
    // Removals and renames go through the folder's own descriptor, so a link
    // put in the folder's place never leads them elsewhere.
    const std::optional<OwnedFolder> own = OwnedFolder::Open(folder);
    if (!own) {
        messages_.showError(std::string(kNoWorkFolderMessage));
        return {};
    }
    if (into.empty()) {
        // Copies from an earlier extraction into the shared folder must not
        // stand in for what this archive lacks: a stale song would play, a
        // stale text would be shown.
        ::unlinkat(own->fd(), entry.fileName.c_str(), 0);
        if (base != ".")
            for (std::string_view suffix : kCompanionSuffixes)
                ::unlinkat(own->fd(), (base + std::string(suffix)).c_str(), 0);
    }

    // A double quote in the archive's path cannot be carried on the command
    // line; such a song is simply not there for the play request.
    if (archivePath.find('"') != std::string::npos || folder.find('"') != std::string::npos) return song;

    std::vector<StoredFile> files;
    bool listDamaged = false;
    if (ArchiveHandle handle = a->openArchive(nullptr, archivePath.c_str(), 1)) {
        listDamaged = readMembers(*a, handle, files);
        a->closeArchive(handle);
    } else {
        listDamaged = true;
    }
    // The song: the member at its listed place (a later one of its path when
    // the archive has changed since), else the first of its name.
    const StoredFile* songFile = nullptr;
    if (entry.memberIndex >= 0)
        for (const StoredFile& f : files)
            if (f.path == entry.member && f.index >= entry.memberIndex) {
                songFile = &f;
                break;
            }
    if (songFile == nullptr)
        for (const StoredFile& f : files)
            if (EqualsNoCase(f.base, entry.fileName)) {
                songFile = &f;
                break;
            }
    if (songFile == nullptr) {
        if (listDamaged && IsRegularFile(archivePath))
            messages_.showError(std::string(kMemberDamagedMessage) + "\n" + archivePath + NameLines({entry.fileName}));
        return listDamaged && IsRegularFile(archivePath) ? std::string() : song;
    }

    // Its companions come from its own folder in the archive, or, when that
    // has none of a name, from anywhere; where names repeat (a tool that
    // could not encode them stores "???.mid" twice), the n-th song of a name
    // takes the n-th document of its name. Pictures come from anywhere. All
    // within the bound of one play. The song and its named companions are
    // written under the names the document page and the WRD window look for.
    std::vector<std::pair<const StoredFile*, std::string>> wanted{{songFile, entry.fileName}};
    const std::string songFolder = FolderPartOf(songFile->path);
    size_t occurrence = 0;
    for (const StoredFile& f : files)
        if (f.index < songFile->index && f.path == songFile->path) ++occurrence;
    uint64_t companionBytes = 0;
    size_t companionCount = 0;
    const auto take = [&](const StoredFile& f, std::string name) {
        if (companionCount >= kMaxCompanionFiles || companionBytes + f.size > kMaxCompanionBytes) return false;
        ++companionCount;
        companionBytes += f.size;
        wanted.emplace_back(&f, std::move(name));
        return true;
    };
    if (base != ".") {
        for (std::string_view suffix : kCompanionSuffixes) {
            const std::string name = base + std::string(suffix);
            std::vector<const StoredFile*> here, anywhere;
            for (const StoredFile& f : files) {
                if (!EqualsNoCase(f.base, name)) continue;
                (FolderPartOf(f.path) == songFolder ? here : anywhere).push_back(&f);
            }
            const std::vector<const StoredFile*>& from = here.empty() ? anywhere : here;
            if (!from.empty()) take(*from[std::min(occurrence, from.size() - 1)], name);
        }
    }
    for (const StoredFile& f : files) {
        if (&f == songFile) continue;
        const bool picture = std::any_of(kCompanionWildcards.begin(), kCompanionWildcards.end(), [&](std::string_view w) {
            return EndsWithNoCase(f.base, w.substr(1));
        });
        if (picture && !take(f, f.base)) break;
    }

    // In the shared folder, an old file under a member's own name must not
    // be taken for the member when it is renamed below.
    if (into.empty())
        for (const auto& [f, name] : wanted)
            if (UsableName(f->base)) ::unlinkat(own->fd(), f->base.c_str(), 0);

    std::string command = type == ArchiveType::Lzh ? "e -y1n1 " : "-x --i -qq -o ";
    command += Quoted(archivePath) + " " + Quoted(folder);
    for (const auto& [f, name] : wanted) {
        // A stored path the command line cannot carry is left out.
        if (f->path.find('"') != std::string::npos) continue;
        command += " -#" + std::to_string(f->index) + " " + Quoted(f->path);
    }
    a->setCursorMode(1);
    std::array<char, 4096> output{};
    const int result = a->command(nullptr, command.c_str(), output.data(), static_cast<uint32_t>(output.size()));
    // The plugin names each member that went wrong, one a line: "name" alone
    // for one refused by the size limits, "name: why" for the others.
    std::vector<std::string> tooLarge, damaged, noRoom;
    bool archiveDamaged = false;
    if (result != kArchiverOk) {
        const std::string lines(output.data());
        size_t start = 0;
        while (start < lines.size()) {
            const size_t end = lines.find('\n', start);
            const std::string line = lines.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const size_t colon = line.rfind(": ");
            const std::string name = colon == std::string::npos ? line : line.substr(0, colon);
            const std::string why = colon == std::string::npos ? std::string() : line.substr(colon + 2);
            if (!line.empty() && colon == std::string::npos) tooLarge.push_back(name);
            else if (why == "damaged data") damaged.push_back(name);
            else if (why == "no room left") noRoom.push_back(name);
            else if (why == "damaged archive" || why == "cannot read the archive") archiveDamaged = true;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    // Each member was written by its own base name; the song and its named
    // companions take the names they are looked for by.
    for (const auto& [f, name] : wanted)
        if (f->base != name && UsableName(f->base)) ::renameat(own->fd(), f->base.c_str(), own->fd(), name.c_str());
    const bool songThere = ::access(song.c_str(), F_OK) == 0;
    // A song missing behind a damaged header, or in an archive that cannot be
    // read at all, is a damaged archive too.
    if (archiveDamaged && !songThere && damaged.empty() && IsRegularFile(archivePath)) damaged.push_back(entry.fileName);
    if (!tooLarge.empty()) messages_.showError(std::string(kMemberTooLargeMessage) + NameLines(tooLarge));
    if (!damaged.empty())
        messages_.showError(std::string(kMemberDamagedMessage) + "\n" + archivePath + NameLines(damaged));
    if (!noRoom.empty()) messages_.showError(std::string(kWorkFolderFullMessage) + "\n" + archivePath + NameLines(noRoom));
    // What could not be taken out has been said; the play request then stops quietly.
    if (!songThere && (!tooLarge.empty() || !damaged.empty() || !noRoom.empty())) return {};
    return song;
}

bool ArchiveAccess::AddToLzh(const std::string& archivePath, const std::vector<std::string>& files, LzhWrite mode) {
    const Api* a = api(ArchiveType::Lzh);
    if (a == nullptr || archivePath.find('"') != std::string::npos) return false;
    std::string command = std::string(mode == LzhWrite::Replace ? "a -y1n1 -replace " : "a -y1n1 ") + Quoted(archivePath);
    for (const std::string& f : files) {
        if (f.find('"') != std::string::npos) return false;  // cannot be quoted on the command line
        command += " " + Quoted(f);
    }
    const int result = a->command(nullptr, command.c_str(), nullptr, 0);
    return result == kArchiverOk;
}

uint16_t ArchiveAccess::ArchiverVersion(ArchiveType type) {
    const Api* a = api(type);
    return a == nullptr ? 0 : a->getVersion();
}

}  // namespace velmora
