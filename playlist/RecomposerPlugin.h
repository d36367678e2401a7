#pragma once
// The play request's Recomposer step on the converter plugin: presence by
// the plugin's file, conversion through its C functions (song/Recomposer.h).
// UI thread only.

#include "platform/MessageBox.h"
#include "platform/PluginLibrary.h"
#include "playlist/SongSources.h"

#include <string>

namespace velmora {

class PluginRecomposer final : public RecomposerSource {
public:
    explicit PluginRecomposer(MessageSink& messages, PluginFolders folders = DefaultPluginFolders())
        : messages_(messages), folders_(std::move(folders)) {}
    bool ConverterPresent() override;
    // "" when the song could not be converted; the reason has been shown.
    std::string ConvertRecomposer(const std::string& path, std::string& formatText) override;

    const PluginFolders& folders() const { return folders_; }

private:
    MessageSink& messages_;
    PluginFolders folders_;
};

}  // namespace velmora
