#include "song/LoadSong.h"

#include "platform/FileBytes.h"
#include "song/SmfReader.h"
#include "song/SongMessages.h"

#include <cstring>

namespace velmora {

std::string NamingTheFile(const std::string& fileName, std::string_view message) {
    return fileName + "\n" + std::string(message);
}

std::optional<Song> LoadSong(const std::filesystem::path& path, std::string_view fileName, std::string& formatText,
                             SongView& view, MessageSink& messages) {
    view.setBusyPointer(true);
    view.setTitleCaption("Loading ....");

    SmfResult result;
    FileReadError readError = FileReadError::None;
    // A file that does not begin as a song is refused before it is read
    // whole: a large file of something else costs no memory and no time.
    const HeadCheck isSmf = [](std::span<const uint8_t> head) {
        return head.size() < 4 || std::memcmp(head.data(), "MThd", 4) == 0;
    };
    if (std::optional<FileBytes> file = ReadFileBytes(path, &readError, {.check = isSmf, .headBytes = 4})) {
        // Bytes already decoded are given back, so a large song does not hold
        // its file and its event tables in memory at once. Called from the
        // decoding threads, for ranges of their own tracks.
        result = ReadSmf(file->bytes(), [&file](size_t begin, size_t end) { file->release(begin, end); });
    } else {
        result.error = readError == FileReadError::OutOfMemory ? msg::kOutOfMemory
                       : readError == FileReadError::Refused   ? msg::kNotSmf
                                                               : msg::kCannotRead;
    }  // the file's bytes are gone here; the song keeps only what it needs

    if (!result.song) {
        // The pointer goes back first so the message is not shown under an
        // hourglass; the caption must not go on saying "Loading ....".
        view.setBusyPointer(false);
        view.setTitleCaption("");
        messages.showError(NamingTheFile(fileName.empty() ? path.filename().string() : std::string(fileName),
                                         result.error));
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
