#pragma once
// The fuzz input as a file in memory, for readers that take a path: `path`
// names the file (/proc/self/fd/N), `store` replaces its bytes.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>

struct MemoryFile {
    int fd = ::memfd_create("velmora-fuzz", MFD_CLOEXEC);
    std::string path = "/proc/self/fd/" + std::to_string(fd);

    void store(std::span<const uint8_t> bytes) const {
        if (::ftruncate(fd, 0) != 0) return;
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }
};
