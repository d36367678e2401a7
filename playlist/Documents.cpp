#include "playlist/Documents.h"

#include "platform/TextCodec.h"
#include "song/FileBytes.h"
#include "song/FileType.h"

#include <filesystem>

namespace velmora {

namespace {

// Character codes 45..58, 63..90, 97..122 and 126.
bool AddressChar(unsigned char c) {
    return (c >= 45 && c <= 58) || (c >= 63 && c <= 90) || (c >= 97 && c <= 122) || c == 126;
}

// A document bigger than this is not a song's notes; the page stays empty.
constexpr size_t kDocumentLimit = 16u << 20;

}  // namespace

std::optional<std::string> WebAddressOf(std::string_view line) {
    size_t at = std::string_view::npos;
    size_t schemeLength = 0;
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        const size_t p = line.find(scheme);
        if (p != std::string_view::npos && p < at) {
            at = p;
            schemeLength = scheme.size();
        }
    }
    if (at == std::string_view::npos) return std::nullopt;
    const size_t from = at + schemeLength;
    if (line.size() - from < 2) return std::nullopt;
    size_t end = from;
    while (end < line.size() && AddressChar(static_cast<unsigned char>(line[end]))) ++end;
    return std::string(line.substr(at, end - at));
}

bool IsOpenableAddress(std::string_view address) {
    return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

std::string DocumentPathFor(const std::string& songPath) {
    if (songPath.size() < 3) return {};
    const std::string base = songPath.substr(0, songPath.size() - 3);
    for (const char* ext : {"txt", "doc"}) {
        const std::string candidate = base + ext;
        if (PathKindOf(candidate) == PathKind::RegularFile) return candidate;
    }
    return {};
}

SongDocument ReadDocument(std::string_view bytes) {
    SongDocument doc;
    const std::string text = DecodeText(bytes);
    size_t start = 0;
    const auto addLine = [&](std::string_view line) {
        if (std::optional<std::string> url = WebAddressOf(line)) doc.urls.push_back(std::move(*url));
        doc.text.append(line);
        doc.text += "\r\n";
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        addLine(std::string_view(text).substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) addLine(std::string_view(text).substr(start));
    return doc;
}

SongDocument FindSongDocument(const std::string& songPath) {
    const std::string path = DocumentPathFor(songPath);
    if (path.empty()) return {};
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kDocumentLimit) return {};
    std::optional<FileBytes> bytes = ReadFileBytes(path);
    if (!bytes) return {};
    SongDocument doc = ReadDocument(
        std::string_view(reinterpret_cast<const char*>(bytes->data.get()), bytes->size));
    doc.path = path;
    return doc;
}

void DocumentShower::ShowDocuments(const std::string& documentPath) {
    shown_ = FindSongDocument(documentPath);
    if (view_) view_->showDocument(shown_);
}

}  // namespace velmora
