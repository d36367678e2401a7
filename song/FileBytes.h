#pragma once
// Whole-file reads for the song loader: one read into memory, then decoding
// works on the bytes alone. UI thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

// A whole file in memory. Not zero-filled first: large songs are read
// straight into fresh pages.
struct FileBytes {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    std::span<const uint8_t> bytes() const { return {data.get(), size}; }
    // Gives back the memory of the bytes from `begin` up to `end`, which read
    // as zeros afterwards. Only whole pages inside that range are given back,
    // so bytes around it are never touched; any thread may call this, also
    // several at once.
    void release(size_t begin, size_t end);
};

// Why a whole-file read gave nothing.
enum class FileReadError {
    None,
    CannotRead,   // missing, unreadable, or not a regular file
    OutOfMemory,  // larger than the memory the system has, or no memory to be had for it
    Refused,      // its first bytes were looked at and refused
};

// Looks at the first bytes of a file (fewer when the file is shorter) before
// the rest is read; false refuses the file.
using HeadCheck = std::function<bool(std::span<const uint8_t> head)>;

// The file's bytes, or nothing when it cannot be opened or read. With a
// check, its first `headBytes` bytes are read and judged first, so that a
// large file that is no song is refused without reading it whole.
std::optional<FileBytes> ReadFileBytes(const std::filesystem::path& path, FileReadError* error = nullptr,
                                       const HeadCheck& check = {}, size_t headBytes = 0);

// Writes a new file readable by the user only. An existing file of that name
// is removed first; a link in its place is removed, never followed.
bool WritePrivateFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace velmora
