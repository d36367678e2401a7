// The exported C functions of rcpcv.so over the converter core.

#include "platform/FileBytes.h"
#include "plugins/PluginExport.h"
#include "plugins/rcpcv/RcpConvert.h"
#include "plugins/rcpcv/rcpcv.h"

#include <new>

namespace {

// Recomposer songs are small; anything above this is not one.
constexpr uint64_t kLargestSong = 32u << 20;

}  // namespace

struct RcpcvSong {
    velmora::rcpcv::SourceType type;
    std::vector<uint8_t> smf;
};

VELMORA_PLUGIN_EXPORT RcpcvHandle rcpcvConvertFile(const char* path, int32_t, int32_t, int32_t, int32_t) {
    if (path == nullptr) return nullptr;
    try {
        const std::optional<velmora::FileBytes> file = velmora::ReadFileBytes(path, nullptr, {.limit = kLargestSong});
        if (!file) return nullptr;
        velmora::rcpcv::ConvertResult r = velmora::rcpcv::ConvertRcp(file->bytes());
        if (!r.conversion) return nullptr;
        return new RcpcvSong{r.conversion->type, velmora::rcpcv::WriteSmf(*r.conversion)};
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

VELMORA_PLUGIN_EXPORT int32_t rcpcvGetOriginalFileType(RcpcvHandle song) {
    return song ? static_cast<int32_t>(song->type) : 0;
}

VELMORA_PLUGIN_EXPORT int32_t rcpcvSaveSMF(RcpcvHandle song, const char* path) {
    if (song == nullptr || path == nullptr) return 0;
    return velmora::WritePrivateFile(path, song->smf) ? 1 : 0;
}

VELMORA_PLUGIN_EXPORT void rcpcvDeleteObject(RcpcvHandle song) { delete song; }

VELMORA_PLUGIN_EXPORT int32_t rcpcvGetVersionMajor() { return 1; }
VELMORA_PLUGIN_EXPORT int32_t rcpcvGetVersionMinor() { return 0; }
