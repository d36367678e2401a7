#pragma once
// Reading LZH and ZIP archives through libarchive: the member list, and the
// members themselves by a visitor. Any thread; each call opens the archive
// anew and holds nothing afterwards.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace velmora::archiver {

enum class ArchiveFormat { Lzh, Zip };

struct StoredMember {
    std::string path;      // decoded stored path, "/" separators
    std::string baseName;  // its plain file name, "" when it has none usable
    bool regular = false;  // a regular file (not a folder, link, device ...)
    bool sizeKnown = false;
    uint64_t size = 0;
    int64_t mtime = 0;
};

struct ArchiveListing {
    bool opened = false;   // the bytes were recognised as an archive of the format
    bool damaged = false;  // reading stopped early at a damaged header
    std::vector<StoredMember> members;
};

// Members beyond this many are not listed: no real song archive comes near.
inline constexpr size_t kMaxListedMembers = 65536;

ArchiveListing ListArchive(const std::string& path, ArchiveFormat format);
ArchiveListing ListArchive(std::span<const uint8_t> bytes, ArchiveFormat format);

// What a visitor sees of one member's data.
class MemberData {
public:
    virtual ~MemberData() = default;
    // The next piece of the member's data: empty at the end. Returns false
    // when the data is damaged.
    virtual bool next(std::span<const uint8_t>& piece) = 0;
};

enum class VisitResult {
    Done,        // every member was visited, or the visitor stopped
    CannotOpen,  // not readable, or not an archive of the format
    Damaged      // a header after the first is damaged; the members before it were visited
};

using MemberVisitor = std::function<bool(const StoredMember&, MemberData&)>;

// Calls `visit` for each member in archive order; the visitor reads the data
// or not and returns false to stop.
VisitResult VisitArchive(const std::string& path, ArchiveFormat format, const MemberVisitor& visit);
VisitResult VisitArchive(std::span<const uint8_t> bytes, ArchiveFormat format, const MemberVisitor& visit);

}  // namespace velmora::archiver
