#pragma once
// The one rule for what a path holds: its type is decided by its last three
// characters, without regard to case (the dot before them is not looked at),
// and the messages that go with refusing it. The play request, the checks of
// the opening operations, the folder listing and the tools all ask here.
// Any thread; no shared state.

#include <string_view>

namespace velmora {

enum class FileType {
    Smf,         // MID
    Rmi,         // RMI: an SMF wrapped in RIFF
    Recomposer,  // RCP, R36, G36, G18, R18: through the converter only
    ListFile,    // MLT
    Lzh,         // LZH archive
    Zip,         // ZIP archive
    Other,
};

FileType FileTypeOf(std::string_view path);

// A song the play request takes (MID, RMI, or Recomposer when the converter
// is there).
bool IsSongType(FileType type);

// What lies at a path, as far as reading it as a file goes.
enum class PathKind {
    Missing,      // nothing there (or the path is empty)
    RegularFile,  // a file that can be read
    Folder,
    NotAFile,     // a FIFO, a device, a socket: never opened as a song
};

// Links are followed: a link to a song is the song.
PathKind PathKindOf(std::string_view path);

namespace msg {
inline constexpr std::string_view kNoConverter =
    "RCPCV.DLLが見つからないのでレコンポーザ形式のファイルは再生できません";
inline constexpr std::string_view kUnsupported = "対応ファイルではありません";
// The play request's word for a song file that is not there.
inline constexpr std::string_view kNoFile = "ファイルが存在しません";
// The opening's word for a path that is not there.
inline constexpr std::string_view kNotFound = "ファイルが見つかりません";
// A folder, FIFO or device where a song file was expected.
inline constexpr std::string_view kNotReadable = "ファイルが読めません";
inline constexpr std::string_view kNoDevice = "MIDIデバイスが開けません";
}  // namespace msg

}  // namespace velmora
