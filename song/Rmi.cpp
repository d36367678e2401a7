#include "song/Rmi.h"

#include "platform/WorkDir.h"
#include "platform/FileBytes.h"
#include "song/LoadSong.h"
#include "song/SongMessages.h"

#include <algorithm>
#include <string_view>

namespace velmora {

std::optional<size_t> FindEmbeddedSmf(std::span<const uint8_t> bytes) {
    static constexpr uint8_t kMagic[] = {'M', 'T', 'h', 'd'};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(kMagic), std::end(kMagic));
    if (at == bytes.end()) return std::nullopt;
    return static_cast<size_t>(at - bytes.begin());
}

std::optional<std::filesystem::path> UnwrapRmi(const std::filesystem::path& path, std::string& formatText,
                                               MessageSink& messages) {
    const auto fail = [&](std::string_view text) -> std::optional<std::filesystem::path> {
        messages.showError(std::string(text));
        return std::nullopt;
    };
    const std::optional<std::filesystem::path> folder = WorkDir();
    if (!folder) return fail(msg::kNoWorkDir);
    const std::string name = path.filename().string();
    FileReadError readError = FileReadError::None;
    const std::optional<FileBytes> file = ReadFileBytes(path, &readError);
    if (!file)
        return fail(NamingTheFile(name, readError == FileReadError::OutOfMemory ? msg::kOutOfMemory : msg::kCannotRead));
    const std::optional<size_t> start = FindEmbeddedSmf(file->bytes());
    if (!start) return fail(NamingTheFile(name, msg::kNoSmfInRmi));
    // The file name has no separator, so the copy always lands inside the folder.
    const std::filesystem::path target = *folder / (path.filename().string() + ".mid");
    if (!WritePrivateFile(target, file->bytes().subspan(*start))) return fail(msg::kCannotWrite);
    formatText = "RMI Format ";
    return target;
}

}  // namespace velmora
