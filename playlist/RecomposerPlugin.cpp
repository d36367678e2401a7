#include "playlist/RecomposerPlugin.h"

#include "song/Recomposer.h"

namespace velmora {

bool PluginRecomposer::ConverterPresent() { return velmora::ConverterPresent(folders_); }

std::string PluginRecomposer::ConvertRecomposer(const std::string& path, std::string& formatText) {
    const std::optional<std::filesystem::path> target = velmora::ConvertRecomposer(path, formatText, messages_, folders_);
    return target ? target->string() : std::string();
}

}  // namespace velmora
