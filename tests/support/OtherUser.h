#pragma once
// Runs a piece of a test as another user: in a child process that takes the
// user and group "nobody" (65534). Only a test running as root can do so;
// the others skip such cases. The child does plain work (system calls, our
// own functions) and reports by its exit status.

#include <cerrno>
#include <functional>
#include <optional>

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test {

inline constexpr uid_t kOtherUser = 65534;

inline bool CanBecomeOtherUser() { return ::geteuid() == 0; }

// Runs `work` in a child process, as "nobody" when `otherUser` is set, and
// calls `whileWaiting` until it has ended (a server of this process may have
// to answer it meanwhile). The child's exit status (its work's return
// value); nothing when it could not be run or did not end normally.
inline std::optional<int> RunInChild(bool otherUser, const std::function<int()>& work,
                                     const std::function<void()>& whileWaiting = {}) {
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        if (otherUser && (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0))
            ::_exit(125);
        ::_exit(work());
    }
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, whileWaiting ? WNOHANG : 0);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) return std::nullopt;
        if (whileWaiting) whileWaiting();
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 125) return std::nullopt;
    return WEXITSTATUS(status);
}

inline std::optional<int> RunAsOtherUser(const std::function<int()>& work, const std::function<void()>& whileWaiting = {}) {
    return RunInChild(true, work, whileWaiting);
}

}  // namespace velmora::test
