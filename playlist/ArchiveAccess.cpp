#include "playlist/ArchiveAccess.h"

#include "platform/WorkDir.h"
#include "plugins/ArchiverApi.h"

#include <fcntl.h>
#include <type_traits>
#include <unistd.h>

namespace velmora {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A name the command line can carry and the work folder can hold as it is.
bool UsableName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.size() <= 255 &&
           name.find_first_of("/\"\\") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

ArchiveType ArchiveTypeOf(std::string_view path) {
    if (path.size() < 4) return ArchiveType::None;
    std::string tail;
    for (char c : path.substr(path.size() - 4)) tail += Upper(c);
    if (tail == ".LZH") return ArchiveType::Lzh;
    if (tail == ".ZIP") return ArchiveType::Zip;
    return ArchiveType::None;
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

std::vector<PlayListEntry> ArchiveAccess::ListArchiveSongs(const std::string& archivePath) {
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
    if (handle == nullptr) return entries;
    MemberInfo info{};
    for (std::string_view extension : kArchiveSongExtensions) {
        const std::string wildcard = "*." + std::string(extension);
        for (int r = a->findFirst(handle, wildcard.c_str(), &info); r == 0; r = a->findNext(handle, &info)) {
            info.fileName[sizeof info.fileName - 1] = '\0';
            const std::string stored = info.fileName;
            const size_t cut = stored.find_last_of('/');
            std::string name = cut == std::string::npos ? stored : stored.substr(cut + 1);
            if (!UsableName(name)) continue;
            PlayListEntry entry = proto;
            entry.fileName = std::move(name);
            entries.push_back(std::move(entry));
        }
    }
    a->closeArchive(handle);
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

    const std::string base = entry.fileName.size() > 3 ? entry.fileName.substr(0, entry.fileName.size() - 3) : "";
    std::vector<std::string> members{entry.fileName};
    if (!base.empty())
        for (std::string_view suffix : kCompanionSuffixes) members.push_back(base + std::string(suffix));
    for (std::string_view wildcard : kCompanionWildcards) members.emplace_back(wildcard);
    // Copies from an earlier extraction must not stand in for what this
    // archive lacks: a stale song would play, a stale text would be shown.
    for (const std::string& m : members)
        if (m.find('*') == std::string::npos) ::unlink((folder + m).c_str());

    // A double quote in the archive's path cannot be carried on the command
    // line; such a song is simply not there for the play request.
    if (archivePath.find('"') != std::string::npos || folder.find('"') != std::string::npos) return song;

    std::string command = type == ArchiveType::Lzh ? "e -y1n1 " : "-x --i -qq -o ";
    command += Quoted(archivePath) + " " + Quoted(folder);
    for (const std::string& m : members) command += " " + Quoted(m);
    a->setCursorMode(1);
    std::array<char, 4096> output{};
    const int result = a->command(nullptr, command.c_str(), output.data(), static_cast<uint32_t>(output.size()));
    if (result == kArchiverTooLarge) {
        // The plugin names the refused members, one a line; only those of
        // the size limit are of interest to the user.
        std::string text(kMemberTooLargeMessage);
        const std::string names(output.data());
        size_t start = 0;
        while (start < names.size()) {
            const size_t end = names.find('\n', start);
            const std::string line = names.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!line.empty() && line.find(": ") == std::string::npos) text += "\n" + line;
            if (end == std::string::npos) break;
            start = end + 1;
        }
        messages_.showError(text);
        // The refused song is not there: the play request stops quietly.
        if (::access(song.c_str(), F_OK) != 0) return {};
    }
    return song;
}

bool ArchiveAccess::AddToLzh(const std::string& archivePath, const std::vector<std::string>& files) {
    const Api* a = api(ArchiveType::Lzh);
    if (a == nullptr || archivePath.find('"') != std::string::npos) return false;
    std::string command = "a -y1n1 " + Quoted(archivePath);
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
