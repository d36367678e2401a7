#pragma once
// The program's work folder, for songs taken out of archives and converted
// files. It is private to the user: a real folder (not a symbolic link),
// owned by the user, mode 0700, so that no other user can plant or read the
// files the player opens. It lives in $XDG_RUNTIME_DIR/Velmora; without a
// runtime folder in $XDG_CACHE_HOME/velmora (~/.cache/velmora), and only
// when neither can be had in /tmp/Velmora-<uid>.
//
// UI thread only (the path is worked out once and then kept).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The work folder, created when missing; nothing when no private folder can
// be had. A place taken by something we cannot trust (a link, a folder of
// another user) is passed over for the next; in /tmp (and in a folder set
// by SetWorkDirOverride) a private folder beside it is used, the same one
// on every run ("<name>-1", or the next free number).
std::optional<std::filesystem::path> WorkDir();

// Tests and tools point the work folder elsewhere; std::nullopt goes back to
// the usual place. The override is checked and prepared like the usual one.
void SetWorkDirOverride(std::optional<std::filesystem::path> folder);

// Makes `folder` a private folder of this user: creates it with mode 0700, or,
// when it exists, checks that it is a folder of ours that is not a link and
// takes away any access of others. Returns a reason when it cannot.
std::optional<std::string> PreparePrivateFolder(const std::filesystem::path& folder);

// An open folder of ours: opened without following a link, checked to be a
// folder of this user, and held by its descriptor, so that what is later
// removed from it is removed from that very folder even if its name is
// swapped for a link meanwhile. While one process holds it, no other can
// (the lock is advisory, between our own programs).
class OwnedFolder {
public:
    // Nothing when `folder` is missing, a link, not a folder, or another
    // user's; with `exclusive`, also when another of our processes holds it.
    static std::optional<OwnedFolder> Open(const std::filesystem::path& folder, bool exclusive = false);
    ~OwnedFolder();
    OwnedFolder(OwnedFolder&& other) noexcept;
    OwnedFolder& operator=(OwnedFolder&& other) noexcept;
    OwnedFolder(const OwnedFolder&) = delete;
    OwnedFolder& operator=(const OwnedFolder&) = delete;

    int fd() const { return fd_; }

    // Removes the regular files of this user directly in the folder whose
    // names `ours` accepts (every one when it is empty). Links, folders and
    // other users' files stay. Returns how many were removed.
    size_t RemoveOwnFiles(const std::function<bool(std::string_view)>& ours = {}) const;

private:
    explicit OwnedFolder(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Empties `folder` of our own files, as OwnedFolder::RemoveOwnFiles does;
// removes nothing at all when the folder is not one of ours or another of
// our processes is using it. False in those cases.
bool EmptyOwnedFolder(const std::filesystem::path& folder);

// The staging folder of the LZH packing inside the work folder.
inline constexpr std::string_view kStagingFolderName = "ArcTemp";

// At start-up: removes what a killed run left behind in the work folder's
// staging folder (its copies of songs), unless another run is packing now.
void RemoveWorkLeftovers();

}  // namespace velmora
