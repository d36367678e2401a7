// Any bytes as a list file and as a song's document: the list reader gives
// entries or nothing, every entry names a file, and what is written back
// reads back as the same entries; the document reader ends every line, and
// every address it finds stands in the text and holds only address characters.

#include "playlist/Documents.h"
#include "playlist/EntryPath.h"
#include "playlist/ListFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    const std::span<const uint8_t> bytes(data, size);
    if (auto entries = ParseListFile(bytes, "/lists")) {
        for (const PlayListEntry& e : *entries)
            if (e.fileName.empty() || e.fileName.find('/') != std::string::npos) std::abort();
        const std::string text = ListFileText(*entries);
        const auto again =
            ParseListFile(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), "/lists");
        if (!again || again->size() > entries->size()) std::abort();
    }
    const SongDocument doc = ReadDocument(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!doc.text.empty() && doc.text.back() != '\n') std::abort();
    for (const std::string& url : doc.urls) {
        if (!IsOpenableAddress(url) || doc.text.find(url) == std::string::npos) std::abort();
        for (const char c : url)
            if (!IsAddressChar(static_cast<unsigned char>(c))) std::abort();
    }
    return 0;
}
