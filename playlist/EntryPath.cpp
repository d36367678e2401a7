#include "playlist/EntryPath.h"

#include "song/FileType.h"

namespace velmora {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool EndsWithArchiveType(std::string_view s) {
    const FileType type = FileTypeOf(s);
    return type == FileType::Lzh || type == FileType::Zip;
}

}  // namespace

std::string TrimBlanks(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

std::string Unquote(std::string_view text) {
    std::string s = TrimBlanks(text);
    if (!s.empty() && s.front() == '"') s.erase(0, 1);
    if (!s.empty() && s.back() == '"') s.pop_back();
    return s;
}

std::string FileNameOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FolderOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string s(folder);
    if (!s.empty() && s.back() != '/') s += '/';
    s += name;
    return s;
}

std::string EntryPathOf(const PlayListEntry& entry) {
    return JoinPath(entry.folder, entry.archive.empty() ? entry.fileName : entry.archive);
}

std::string EntryLineOf(const PlayListEntry& entry) {
    if (entry.archive.empty()) return JoinPath(entry.folder, entry.fileName);
    return JoinPath(JoinPath(entry.folder, entry.archive), entry.fileName);
}

PlayListEntry SplitEntryPath(std::string_view text) {
    PlayListEntry e;
    const size_t slash = text.rfind('/');
    if (slash == std::string_view::npos) return e;
    e.fileName = std::string(text.substr(slash + 1));
    std::string head = TrimBlanks(text.substr(0, slash));
    if (slash == 0) head.assign(1, '/');
    if (EndsWithArchiveType(head)) {
        // An archive named without any folder gives neither.
        if (head.find('/') != std::string::npos) {
            e.archive = FileNameOf(head);
            e.folder = FolderOf(head);
        }
    } else {
        e.folder = head;
    }
    e.fileName = TrimBlanks(e.fileName);
    e.folder = TrimBlanks(e.folder);
    e.archive = TrimBlanks(e.archive);
    return e;
}

std::vector<std::string> SplitPathList(std::string_view text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t nul = text.find('\0', at);
        const std::string_view piece = text.substr(at, nul == std::string_view::npos ? std::string_view::npos : nul - at);
        if (piece.empty()) break;
        out.emplace_back(piece);
        if (nul == std::string_view::npos) break;
        at = nul + 1;
    }
    return out;
}

}  // namespace velmora
