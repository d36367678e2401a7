#pragma once
// A file written beside its final name and then renamed over it, so that a
// reader sees the old file or the whole new one. While it is written it has
// no name at all where the file system allows (a run killed meanwhile leaves
// nothing); elsewhere it is "<target>.part-<process>-<n>", and such part
// files of runs that are gone are removed by the next write of the same
// target. Header only, for the plugins too. Any thread; one object per write.

#include "platform/Fd.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace part_file {

inline constexpr std::string_view kInfix = ".part-";

inline std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

inline std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace part_file

// Removes the part files of `target` left by runs that were killed: ours by
// their name (the target's name, ".part-", a process number, "-", a count),
// regular files of this user whose process is gone. Nothing else is touched.
inline void RemoveStalePartFiles(const std::string& target) {
    const std::string prefix = part_file::NameOf(target) + std::string(part_file::kInfix);
    Fd folder(::open(part_file::FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return;
    const int listFd = ::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (d == nullptr) {
        if (listFd >= 0) ::close(listFd);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        const size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size() ||
            rest.find_first_not_of("0123456789-") != std::string::npos || rest.find('-', dash + 1) != std::string::npos)
            continue;
        const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        const bool gone = pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        if (!gone) continue;
        struct stat st {};
        if (::fstatat(folder.get(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            stale.push_back(name);
    }
    ::closedir(d);
    for (const std::string& name : stale) ::unlinkat(folder.get(), name.c_str(), 0);
}

class PartFile {
public:
    // A new file for `target` (which should name a regular file or nothing);
    // `mode` is that of a new file, less the umask. fd() < 0 when it cannot
    // be made.
    explicit PartFile(std::string target, mode_t mode = 0666) : target_(std::move(target)) {
        RemoveStalePartFiles(target_);
        static std::atomic<unsigned> counter{0};
        name_ = target_ + std::string(part_file::kInfix) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd_.reset(::open(part_file::FolderOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (!fd_.valid()) {
            fd_.reset(::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            named_ = fd_.valid();
        }
    }
    ~PartFile() {
        fd_.reset();
        if (named_) ::unlink(name_.c_str());
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    int fd() const { return fd_.get(); }

    // Makes the finished file the target: its data on the disk first, then
    // `keepMode` (an old file's mode) when given, then the target's name.
    // False, with errno set, when any step fails; the old target then stays.
    bool commit(std::optional<mode_t> keepMode = std::nullopt) {
        if (!fd_.valid()) return false;
        if (keepMode && ::fchmod(fd_.get(), *keepMode) != 0) return false;
        if (::fsync(fd_.get()) != 0) return false;
        if (!named_) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
            if (::linkat(fd_.get(), "", AT_FDCWD, name_.c_str(), AT_EMPTY_PATH) != 0 &&
                ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name_.c_str(), AT_SYMLINK_FOLLOW) != 0)
                return false;
            named_ = true;
        }
        if (!fd_.close() || ::rename(name_.c_str(), target_.c_str()) != 0) return false;
        named_ = false;
        return true;
    }

private:
    std::string target_, name_;
    Fd fd_;
    bool named_ = false;
};

}  // namespace velmora
