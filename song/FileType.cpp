#include "song/FileType.h"

#include "platform/AsciiCase.h"
#include "platform/FileBytes.h"

#include <cstring>
#include <filesystem>

namespace velmora {

namespace {

size_t NameStart(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

std::string_view ExtensionOf(std::string_view path) {
    const std::string_view name = path.substr(NameStart(path));
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

FileType FileTypeOf(std::string_view path) {
    const std::string_view ext = ExtensionOf(path);
    for (const SongExtension& s : kSongExtensions)
        if (EqualsNoCase(ext, s.extension)) return s.type;
    if (EqualsNoCase(ext, "mlt")) return FileType::ListFile;
    if (EqualsNoCase(ext, "lzh")) return FileType::Lzh;
    if (EqualsNoCase(ext, "zip")) return FileType::Zip;
    return FileType::Other;
}

FileType SongTypeOfHead(std::span<const uint8_t> head) {
    const auto at = [&head](size_t offset, const char* word) {
        return head.size() >= offset + 4 && std::memcmp(head.data() + offset, word, 4) == 0;
    };
    if (at(0, "MThd")) return FileType::Smf;
    if (at(0, "RIFF") && at(8, "RMID")) return FileType::Rmi;
    return FileType::Other;
}

FileType FileTypeAt(const std::string& path) {
    const FileType byName = FileTypeOf(path);
    if (byName != FileType::Other) return byName;
    FileType byBytes = FileType::Other;
    // The check sees the first bytes and refuses the rest: nothing more is read.
    ReadFileBytes(path, nullptr,
                  {.check = [&byBytes](std::span<const uint8_t> head) {
                       byBytes = SongTypeOfHead(head);
                       return false;
                   },
                   .headBytes = kTypeHeadBytes});
    return byBytes;
}

std::string CompanionBaseOf(std::string_view path) {
    const std::string_view ext = ExtensionOf(path);
    if (ext.empty() && (path.empty() || path.back() != '.')) return std::string(path) + ".";
    return std::string(path.substr(0, path.size() - ext.size()));
}

bool IsSongType(FileType type) {
    return type == FileType::Smf || type == FileType::Rmi || type == FileType::Recomposer;
}

PathKind PathKindOf(std::string_view path) {
    if (path.empty()) return PathKind::Missing;
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(std::filesystem::path(path), ec);
    switch (st.type()) {
        case std::filesystem::file_type::regular: return PathKind::RegularFile;
        case std::filesystem::file_type::directory: return PathKind::Folder;
        case std::filesystem::file_type::not_found:
        case std::filesystem::file_type::none: return PathKind::Missing;
        default: break;
    }
    // An unknown status (no permission to look) counts as not there.
    return ec ? PathKind::Missing : PathKind::NotAFile;
}

}  // namespace velmora
