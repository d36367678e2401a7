#pragma once
// Loading a song file into the player: the reader plus what the windows show
// around it (busy pointer, "Loading ....", time base and beat labels, the
// position slider). UI thread only, and only while the sequencer is stopped.

#include "platform/MessageBox.h"
#include "song/Song.h"
#include "song/SongView.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Reads the standard MIDI file at `path`. fileName is the name the user
// chose (before any unwrapping or conversion) and titles a song without text
// events. When formatText is "SMF Format " or "RMI Format " the song's format
// number is appended. A file that cannot be read or is not a playable song
// gets its message through `messages`, with the file name on the line
// before it, and gives nothing; the caller keeps running without a song.
std::optional<Song> LoadSong(const std::filesystem::path& path, std::string_view fileName, std::string& formatText,
                             SongView& view, MessageSink& messages);

// A message about a file: the file's name, then the message on a line of its own.
std::string NamingTheFile(const std::string& fileName, std::string_view message);

}  // namespace velmora
