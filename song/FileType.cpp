#include "song/FileType.h"

#include <filesystem>
#include <string>

namespace velmora {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

FileType FileTypeOf(std::string_view path) {
    const std::string_view tail = path.size() >= 3 ? path.substr(path.size() - 3) : path;
    std::string s(tail);
    for (char& c : s) c = Upper(c);
    if (s == "MID") return FileType::Smf;
    if (s == "RMI") return FileType::Rmi;
    if (s == "RCP" || s == "R36" || s == "G36" || s == "G18" || s == "R18") return FileType::Recomposer;
    if (s == "MLT") return FileType::ListFile;
    if (s == "LZH") return FileType::Lzh;
    if (s == "ZIP") return FileType::Zip;
    return FileType::Other;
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
