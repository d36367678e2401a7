#pragma once
// Companion files of a script: the pictures it names, found in the script's
// folder. Scripts name them as DOS did ("PIC\TITLE.PNG", "A:\WRD\01.PNG"):
// '\' or '/' between folders, letters in any case, Shift-JIS bytes. Files
// extracted from an archive may carry the Shift-JIS bytes or their UTF-8
// form; both match. A name never leads out of the script's folder: a drive
// letter, a leading separator or a ".." falls back to the bare file name in
// the script's folder.

#include "plugins/dswrd/WrdScript.h"

#include <memory>
#include <string>
#include <string_view>

namespace velmora::wrd {

// Files larger than this are not read (no picture of a script comes near).
inline constexpr size_t kMaxCompanionBytes = 32u << 20;

std::unique_ptr<WrdFiles> FilesBeside(const std::string& scriptPath);

// Letters A-Z as a-z, leaving the second byte of a Shift-JIS pair alone.
std::string FoldSjisCase(std::string_view name);
// The UTF-8 form of a Shift-JIS (CP932) text; the bytes as they are when
// they are not valid Shift-JIS.
std::string SjisToUtf8(std::string_view text);
// Whether a file name on disk is the name a script spells.
bool SameDosName(std::string_view onDisk, std::string_view scriptName);

// A whole regular file of at most `limit` bytes, read as every file is
// (platform/FileBytes.h).
std::optional<std::vector<uint8_t>> ReadFileVector(const std::string& path, size_t limit);

}  // namespace velmora::wrd
