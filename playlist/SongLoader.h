#pragma once
// How the play request reads a song file: the SMF reader and the RMI
// unwrapper behind one small interface, so that tests can hand the engine a
// song built in memory. UI thread only.

#include "platform/MessageBox.h"
#include "song/Song.h"
#include "song/SongView.h"

#include <memory>
#include <string>

namespace velmora {

class SongLoader {
public:
    virtual ~SongLoader() = default;
    // LoadSong: the song at path. formatText comes in as "SMF Format " or
    // "RMI Format " and leaves with the format number appended. fileName
    // titles a song without text events. Null when the file cannot be read
    // or is not a playable song; the loader has shown why.
    virtual std::unique_ptr<Song> LoadSong(const std::string& path, const std::string& fileName,
                                           std::string& formatText, SongView& view) = 0;
    // UnwrapRmi: the path of the SMF extracted into the work folder; sets
    // formatText to "RMI Format ". "" when the file holds no SMF.
    virtual std::string UnwrapRmi(const std::string& path, std::string& formatText) = 0;
};

// The song reader of song/, reporting through `messages`.
std::unique_ptr<SongLoader> MakeFileSongLoader(MessageSink& messages);

}  // namespace velmora
