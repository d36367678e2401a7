#include "song/LoadSong.h"

#include "song/FileBytes.h"
#include "song/SmfReader.h"
#include "song/SongMessages.h"

namespace velmora {

std::optional<Song> LoadSong(const std::filesystem::path& path, std::string_view fileName, std::string& formatText,
                             SongView& view, MessageSink& messages) {
    view.setBusyPointer(true);
    view.setTitleCaption("Loading ....");

    SmfResult result;
    if (std::optional<FileBytes> file = ReadFileBytes(path)) {
        // Bytes already decoded are given back, so a large song does not hold
        // its file and its event tables in memory at once. Called from the
        // decoding threads, for ranges of their own tracks.
        result = ReadSmf(file->bytes(), [&file](size_t begin, size_t end) { file->release(begin, end); });
    } else {
        result.error = msg::kCannotRead;
    }  // the file's bytes are gone here; the song keeps only what it needs

    if (!result.song) {
        // The pointer goes back first so the message is not shown under an
        // hourglass; the caption must not go on saying "Loading ....".
        view.setBusyPointer(false);
        view.setTitleCaption("");
        messages.showError(result.error);
        return std::nullopt;
    }

    Song& song = *result.song;
    if (formatText == "SMF Format " || formatText == "RMI Format ") formatText += std::to_string(song.smfFormat);
    if (song.title.empty()) song.title = std::string(fileName);
    view.setTimeBaseLabel(std::to_string(song.timeBase));
    if (song.beatLabel) view.setBeatLabel(*song.beatLabel);
    view.setBusyPointer(false);
    view.enablePositionSlider();
    return std::move(result.song);
}

}  // namespace velmora
