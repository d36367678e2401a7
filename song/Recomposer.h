#pragma once
// Recomposer songs (.rcp .r36 .g36 .g18 .r18) are not read here: the
// converter plugin (rcpcv.so) turns each into a standard MIDI file in the
// work folder, which is then loaded like any other song. The plugin is
// looked up anew on every use, so installing it while the player runs makes
// these songs playable at once. UI thread.

#include "platform/MessageBox.h"
#include "platform/PluginLibrary.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The format line of a converted song by the source type the plugin
// reports: 1 "RCM Ver 2.0", 2 "RCM Ver 2.5F", 3 "RCM Ver 2.5G",
// 4 "RCM for Windows95"; "" for any other number.
std::string_view RecomposerFormatText(int32_t type);

// ConverterPresent: the plugin's file is in the program's folder or in the
// installed plugin folder.
bool ConverterPresent(const PluginFolders& folders = DefaultPluginFolders());

// The plugin's four calls, as the player makes them: convert `source`, read
// its type, save the file at `target`, release. `error` is the message to
// show when there is no file at `target` afterwards.
struct PluginConversion {
    bool saved = false;
    int32_t type = 0;  // as the plugin reports it
    std::string error;
};
PluginConversion ConvertThroughPlugin(const PluginFolders& folders, const std::filesystem::path& source,
                                      const std::filesystem::path& target);

// ConvertRecomposer: converts the song at `path` into WorkDir() + its file
// name + ".mid" (TUNE.RCP becomes TUNE.RCP.mid, replacing an older file of
// that name) through the plugin's C functions, and returns that path. Sets
// formatText from the source type; a type outside 1..4 leaves it as it was.
// When the song cannot be converted, says why through `messages` and returns
// nothing: the older file is removed first, so a converted file of an
// earlier song of the same name is never played in its place.
std::optional<std::filesystem::path> ConvertRecomposer(const std::filesystem::path& path, std::string& formatText,
                                                       MessageSink& messages,
                                                       const PluginFolders& folders = DefaultPluginFolders());

}  // namespace velmora
