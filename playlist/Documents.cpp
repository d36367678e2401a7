#include "playlist/Documents.h"

#include "platform/TextCodec.h"
#include "platform/FileBytes.h"
#include "song/FileType.h"

#include <filesystem>

namespace velmora {

namespace {

// The first scheme at or after `from`; npos when none is left.
size_t NextScheme(std::string_view line, size_t from, size_t& schemeLength) {
    size_t at = std::string_view::npos;
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        const size_t p = line.find(scheme, from);
        if (p != std::string_view::npos && p < at) {
            at = p;
            schemeLength = scheme.size();
        }
    }
    return at;
}

// A document bigger than this is not a song's notes; the page stays empty.
constexpr size_t kDocumentLimit = 16u << 20;

}  // namespace

bool IsAddressChar(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(static_cast<char>(c)) != std::string_view::npos;
}

std::vector<std::string> WebAddressesOf(std::string_view line) {
    std::vector<std::string> found;
    size_t schemeLength = 0;
    for (size_t at = NextScheme(line, 0, schemeLength); at != std::string_view::npos;) {
        const size_t from = at + schemeLength;
        if (line.size() - from < 2) break;
        size_t end = from;
        while (end < line.size() && IsAddressChar(static_cast<unsigned char>(line[end]))) ++end;
        found.emplace_back(line.substr(at, end - at));
        // A scheme inside the characters taken is part of this address.
        at = NextScheme(line, end, schemeLength);
    }
    return found;
}

bool IsOpenableAddress(std::string_view address) {
    return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

std::string DocumentPathFor(const std::string& songPath) {
    if (songPath.empty()) return {};
    const std::string base = CompanionBaseOf(songPath);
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
        for (std::string& url : WebAddressesOf(line)) doc.urls.push_back(std::move(url));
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
    const std::optional<FileBytes> bytes = ReadFileBytes(path, nullptr, {.limit = kDocumentLimit});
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
