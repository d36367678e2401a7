#include "playlist/ArchiveAccess.h"

#include "platform/WorkDir.h"
#include "plugins/ArchiverApi.h"
#include "song/FileType.h"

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

// Names for a message: the first ten, then how many more.
std::string NameLines(const std::vector<std::string>& names) {
    std::string text;
    for (size_t k = 0; k < names.size() && k < 10; ++k) text += "\n" + names[k];
    if (names.size() > 10) text += "\n... " + std::to_string(names.size() - 10) + " more";
    return text;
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
    MemberInfo info{};
    bool damaged = false;
    std::vector<std::string> refused;
    for (std::string_view extension : kArchiveSongExtensions) {
        const std::string wildcard = "*." + std::string(extension);
        int r = a->findFirst(handle, wildcard.c_str(), &info);
        for (; r == 0; r = a->findNext(handle, &info)) {
            info.fileName[sizeof info.fileName - 1] = '\0';
            const std::string stored = info.fileName;
            const size_t cut = stored.find_last_of('/');
            std::string name = cut == std::string::npos ? stored : stored.substr(cut + 1);
            if (HasLineBreak(name)) {
                refused.push_back(Shown(name));
                continue;
            }
            if (!UsableName(name)) continue;
            PlayListEntry entry = proto;
            entry.fileName = std::move(name);
            entries.push_back(std::move(entry));
        }
        damaged = damaged || r == kArchiverDamaged;
    }
    a->closeArchive(handle);
    if (damaged) messages.showError(std::string(kArchiveDamagedMessage) + "\n" + archivePath);
    if (!refused.empty())
        messages.showError(std::string(kLineBreakNameMessage) + "\n" + archivePath + NameLines(refused));
    return entries;
}

std::string ArchiveAccess::ExtractEntry(const PlayListEntry& entry) {
    const std::string archivePath = ArchivePathOf(entry);
    const ArchiveType type = ArchiveTypeOf(archivePath);
    if (type == ArchiveType::None) return {};
    const Api* a = api(type);
    if (a == nullptr) {
        messages_.showError(std::string(type == ArchiveType::Lzh ? kNoUnlhaMessage : kNoUnzipMessage));
        return {};
    }
    if (!UsableName(entry.fileName)) return {};
    const std::optional<std::filesystem::path> workDir = WorkDir();
    if (!workDir) {
        messages_.showError(std::string(kNoWorkFolderMessage));
        return {};
    }
    const std::string folder = workDir->string() + "/";
    const std::string song = folder + entry.fileName;

    const std::string base = CompanionBaseOf(entry.fileName);
    std::vector<std::string> members{entry.fileName};
    if (base != ".")
        for (std::string_view suffix : kCompanionSuffixes) members.push_back(base + std::string(suffix));
    for (std::string_view wildcard : kCompanionWildcards) members.emplace_back(wildcard);
    // Copies from an earlier extraction must not stand in for what this
    // archive lacks: a stale song would play, a stale text would be shown.
    // They are removed through the folder's own descriptor, so a link put in
    // the folder's place never leads the removal elsewhere.
    const std::optional<OwnedFolder> own = OwnedFolder::Open(*workDir);
    if (!own) {
        messages_.showError(std::string(kNoWorkFolderMessage));
        return {};
    }
    for (const std::string& m : members)
        if (m.find('*') == std::string::npos) ::unlinkat(own->fd(), m.c_str(), 0);

    // A double quote in the archive's path cannot be carried on the command
    // line; such a song is simply not there for the play request.
    if (archivePath.find('"') != std::string::npos || folder.find('"') != std::string::npos) return song;

    std::string command = type == ArchiveType::Lzh ? "e -y1n1 " : "-x --i -qq -o ";
    command += Quoted(archivePath) + " " + Quoted(folder);
    for (const std::string& m : members) command += " " + Quoted(m);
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
