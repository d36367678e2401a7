#pragma once
// The program's work folder, for songs taken out of archives and converted
// files. It is private to the user: a real folder (not a symbolic link),
// owned by the user, mode 0700, so that no other user can plant or read the
// files the player opens. It lives in $XDG_RUNTIME_DIR/Velmora, or in
// /tmp/Velmora-<uid> when there is no runtime folder.
//
// UI thread only (the path is worked out once and then kept).

#include <filesystem>
#include <optional>
#include <string>

namespace velmora {

// The work folder, created when missing; nothing when no private folder can
// be had. When the usual place is taken by something we cannot trust (a
// link, a folder of another user), a private folder beside it is used, the
// same one on every run ("<name>-1", or the next free number).
std::optional<std::filesystem::path> WorkDir();

// Tests and tools point the work folder elsewhere; std::nullopt goes back to
// the usual place. The override is checked and prepared like the usual one.
void SetWorkDirOverride(std::optional<std::filesystem::path> folder);

// Makes `folder` a private folder of this user: creates it with mode 0700, or,
// when it exists, checks that it is a folder of ours that is not a link and
// takes away any access of others. Returns a reason when it cannot.
std::optional<std::string> PreparePrivateFolder(const std::filesystem::path& folder);

}  // namespace velmora
