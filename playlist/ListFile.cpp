#include "playlist/ListFile.h"

#include "platform/AsciiCase.h"
#include "platform/Fd.h"
#include "platform/PartFile.h"
#include "platform/TextCodec.h"
#include "playlist/EntryPath.h"
#include "platform/FileBytes.h"
#include "song/FileType.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// Lines of raw bytes, each ended by CR LF, a lone CR or a LF; a last line
// without an ending counts, an ending at the very end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// A path as the list holds it: decoded first (a CP932 trail byte may be the
// code of "\"), then "\" read as a folder separator.
std::string PathText(std::string_view raw) {
    std::string s = DecodeText(raw);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// A path as its bytes stand, for a name on disk that is not UTF-8: "\" is
// a folder separator except as the second byte of a Shift-JIS character.
std::string RawPathText(std::string_view raw) {
    std::string s(raw);
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsSjisLeadByte(static_cast<uint8_t>(s[i]))) ++i;
        else if (s[i] == '\\') s[i] = '/';
    }
    return s;
}

// The folder an APP line opens: the text after the keyword and one
// separating character; HERE is the list's own folder.
std::string BlockFolder(const std::string& line, std::string_view listFolder) {
    std::string folder = line.size() > 4 ? TrimBlanks(std::string_view(line).substr(4)) : std::string();
    if (AsciiUppered(folder) == "HERE") folder = std::string(listFolder);
    return folder;
}

}  // namespace

std::optional<std::vector<PlayListEntry>> ParseListFile(std::span<const uint8_t> bytes, std::string_view listFolder,
                                                        const PathExists& exists) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.empty()) return std::nullopt;
    const std::string header = AsciiUppered(lines[0]);
    if (header != "[MIDILIST]" && header != "MULTILISTFILE COPYRIGHT(C)STUDIO DOLPHIN") return std::nullopt;

    std::vector<PlayListEntry> entries;
    bool block = false;
    std::string folder, rawFolder;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string line = TrimBlanks(PathText(lines[i]));
        const std::string rawLine = TrimBlanks(RawPathText(lines[i]));
        if (line.rfind("//", 0) == 0) continue;
        const std::string upper = AsciiUppered(line);
        if (upper.rfind("APP", 0) == 0) {
            folder = BlockFolder(line, listFolder);
            rawFolder = BlockFolder(rawLine, listFolder);
            block = true;
            continue;
        }
        if (upper == "END APP") {
            folder.clear();
            rawFolder.clear();
            block = false;
            continue;
        }
        PlayListEntry e = SplitEntryPath(block ? JoinPath(folder, line) : line);
        // A list names files as their text reads; a name on disk that is not
        // UTF-8 (saved from such a file) is found by its bytes instead.
        if (exists && !IsValidUtf8(lines[i]) && !exists(EntryPathOf(e))) {
            PlayListEntry raw = SplitEntryPath(block ? JoinPath(rawFolder, rawLine) : rawLine);
            if (!raw.fileName.empty() && exists(EntryPathOf(raw))) e = std::move(raw);
        }
        if (!e.fileName.empty()) entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<PlayListEntry> ReadListFile(const std::string& path, MessageSink& messages) {
    // A list begins with one of its two headers: anything else is refused
    // from its first bytes, before a large file is read whole; and no list
    // of a thousand songs comes near this size.
    static constexpr size_t kHeadBytes = 10;
    static constexpr uint64_t kLimit = 64u << 20;
    const HeadCheck isList = [](std::span<const uint8_t> head) {
        const std::string h = AsciiUppered(std::string_view(reinterpret_cast<const char*>(head.data()), head.size()));
        for (std::string_view header : {std::string_view("[MIDILIST]"), std::string_view("MULTILISTF")})
            if (header.substr(0, std::min(h.size(), header.size())) == std::string_view(h).substr(0, header.size()))
                return true;
        return false;
    };
    const std::optional<FileBytes> bytes =
        ReadFileBytes(path, nullptr, {.limit = kLimit, .check = isList, .headBytes = kHeadBytes});
    std::optional<std::vector<PlayListEntry>> entries;
    if (bytes)
        entries = ParseListFile(bytes->bytes(), FolderOf(path),
                                [](const std::string& p) { return PathKindOf(p) != PathKind::Missing; });
    if (!entries) {
        messages.showError(path + "\r\n" + std::string(msg::kListUnreadable));
        return {};
    }
    return std::move(*entries);
}

std::string ListFileText(std::span<const PlayListEntry> entries) {
    std::string text = "[MIDIList]\r\n";
    for (const PlayListEntry& e : entries) text += EntryLineOf(e) + "\r\n";
    return text;
}

std::optional<std::string> WriteListFile(const std::string& path, std::span<const PlayListEntry> entries) {
    // Written beside the list and renamed over it, so a failed or killed save
    // leaves the old list and nothing else. The list is for the user to
    // share: readable as an ordinary file is (0666 less the umask).
    PartFile part(path, 0666);
    if (part.fd() < 0) return std::string(std::strerror(errno));
    if (!WriteAll(part.fd(), ListFileText(entries)) || !part.commit()) return std::string(std::strerror(errno));
    return std::nullopt;
}

}  // namespace velmora
