#include "plugins/dswrd/WrdScript.h"

#include "platform/AsciiCase.h"

#include "plugins/dswrd/SherryScript.h"
#include "plugins/dswrd/WrdFiles.h"
#include "plugins/dswrd/mimpi/MimpiScript.h"

#include <cstring>

namespace velmora::wrd {

namespace {

// Scripts are small; anything larger is not one.
constexpr size_t kMaxScriptBytes = 64u << 20;

// The kinds of script, tried in order. A row matches when its magic bytes
// start the file (if it has any) or, for kinds without magic, when the file
// name ends with its suffix.
struct ScriptKind {
    const char* name;
    std::string_view magic;   // empty: none
    std::string_view suffix;  // lower case, with the dot
    WrdOpener open;
};

const ScriptKind kKinds[] = {
    {"SherryWRD", std::string_view(kSherryMagic, sizeof kSherryMagic), ".sry", OpenSherryScript},
    {"MIMPI WRD", {}, ".wrd", OpenMimpiScript},
};

}  // namespace

WrdOpener FindOpener(std::string_view path, const std::vector<uint8_t>& bytes) {
    for (const ScriptKind& k : kKinds) {
        if (!k.magic.empty()) {
            if (bytes.size() >= k.magic.size() && std::memcmp(bytes.data(), k.magic.data(), k.magic.size()) == 0)
                return k.open;
        } else if (EndsWithNoCase(path, k.suffix)) {
            return k.open;
        }
    }
    return nullptr;
}

std::unique_ptr<WrdScript> OpenWrdScript(const std::string& path, const WrdLog& log) {
    std::optional<std::vector<uint8_t>> bytes = ReadFileVector(path, kMaxScriptBytes);
    if (!bytes) {
        if (log) log("script " + path + " cannot be read");
        return nullptr;
    }
    WrdOpener open = FindOpener(path, *bytes);
    if (!open) {
        if (log) log("script " + path + " is of no kind this engine plays");
        return nullptr;
    }
    return open(std::move(*bytes), FilesBeside(path), log);
}

}  // namespace velmora::wrd
