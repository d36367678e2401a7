#include "playlist/SongLoader.h"
#include "song/LoadSong.h"
#include "song/Rmi.h"

namespace velmora {

namespace {

class FileSongLoader final : public SongLoader {
public:
    explicit FileSongLoader(MessageSink& messages) : messages_(messages) {}

    std::unique_ptr<Song> LoadSong(const std::string& path, const std::string& fileName, std::string& formatText,
                                   SongView& view) override {
        std::optional<Song> song = velmora::LoadSong(path, fileName, formatText, view, messages_);
        if (!song) return nullptr;
        return std::make_unique<Song>(std::move(*song));
    }

    std::string UnwrapRmi(const std::string& path, std::string& formatText) override {
        std::optional<std::filesystem::path> out = velmora::UnwrapRmi(path, formatText, messages_);
        return out ? out->string() : std::string();
    }

private:
    MessageSink& messages_;
};

}  // namespace

std::unique_ptr<SongLoader> MakeFileSongLoader(MessageSink& messages) { return std::make_unique<FileSongLoader>(messages); }

}  // namespace velmora
