#include "song/FileBytes.h"

#include "song/HugePages.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

std::optional<FileBytes> ReadFileBytes(const std::filesystem::path& path) {
    // Non-blocking, so that a named pipe given as a song cannot stall the
    // open; anything but a regular file is refused right after.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    FileBytes file;
    const size_t size = static_cast<size_t>(st.st_size);
    file.data = std::make_unique_for_overwrite<uint8_t[]>(size);
    AdviseHugePages(file.data.get(), size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, file.data.get() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the file shrank while we read: keep what is there
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    file.size = done;
    return file;
}

void FileBytes::release(size_t begin, size_t end) {
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0 || begin >= end || end > size) return;
    const auto mask = static_cast<std::uintptr_t>(page) - 1;
    const auto first = reinterpret_cast<std::uintptr_t>(data.get());
    const std::uintptr_t from = (first + begin + mask) & ~mask;
    const std::uintptr_t to = (first + end) & ~mask;
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

bool WritePrivateFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) { ok = false; break; }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    if (!ok) ::unlink(path.c_str());
    return ok;
}

}  // namespace velmora
