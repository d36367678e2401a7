#pragma once
// File reading and writing of the converter plugin, on plain POSIX calls
// (the plugin links nothing of the program).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora::rcpcv {

// Recomposer songs are small; anything above this is not one.
inline constexpr size_t kLargestSong = 32u << 20;

// The whole file; nothing when it cannot be read, is not a regular file or
// is larger than kLargestSong.
std::optional<std::vector<uint8_t>> ReadSongFile(const char* path);

// Writes a new file readable by its owner only (0600). Whatever stands at
// the path is removed first: a link there is replaced, never followed. A
// file that cannot be written whole is removed again.
bool WritePrivateFile(const char* path, std::span<const uint8_t> bytes);

}  // namespace velmora::rcpcv
