// Fuzz target for archive reading: any bytes, read as an LZH and as a ZIP
// archive the way the archiver plugins read them (the member list, every
// member's data, the plugin's search, and the extraction of song members
// into a folder), must give members or nothing, never a crash, a hang, a
// read outside the bytes, or a file outside the folder.

#include "plugins/archiver/ArchiveReader.h"
#include "plugins/archiver/ArchiverCommand.h"
#include "plugins/archiver/ArchiverPlugin.h"
#include "fuzz/driver/MemoryFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using velmora::archiver::ArchiveFormat;


std::filesystem::path OutputFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-fuzz-archive-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

void Read(std::span<const uint8_t> bytes, ArchiveFormat format) {
    const velmora::archiver::ArchiveListing listing = velmora::archiver::ListArchive(bytes, format);
    volatile size_t sink = 0;
    MemberInfo info;
    for (const auto& m : listing.members) {
        velmora::archiver::FillMemberInfo(m, info);
        sink = sink + m.baseName.size() + info.originalSize;
    }
    // Every member's data, up to a bound that keeps each run short.
    size_t total = 0;
    velmora::archiver::VisitArchive(bytes, format, [&](const auto&, velmora::archiver::MemberData& data) {
        std::span<const uint8_t> piece;
        while (total < (16u << 20) && data.next(piece) && !piece.empty()) total += piece.size();
        return total < (16u << 20);
    });
    sink = sink + total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    Read(bytes, ArchiveFormat::Lzh);
    Read(bytes, ArchiveFormat::Zip);

    static const MemoryFile file;
    static const std::filesystem::path out = OutputFolder();
    file.store(bytes);
    for (const ArchiveFormat format : {ArchiveFormat::Lzh, ArchiveFormat::Zip}) {
        // The plugin's search ends with "no more" or "damaged", nothing else.
        // The first members it reports are asked for again by their places,
        // as the player asks for a song and its companions.
        std::vector<velmora::archiver::MemberRequest> byPlace;
        if (ArchiveHandle h = velmora::archiver::OpenArchiveHandle(format, file.path.c_str())) {
            MemberInfo info;
            size_t place = 0;
            int r = velmora::archiver::FindFirstMember(h, "*", &info);
            while (r == 0) {
                if (byPlace.size() < 4) byPlace.push_back({std::string(info.fileName, strnlen(info.fileName, sizeof info.fileName)), place});
                ++place;
                r = velmora::archiver::FindNextMember(h, &info);
            }
            if (r != -1 && r != kArchiverDamaged) std::abort();
            velmora::archiver::CloseArchiveHandle(h);
        }
        velmora::archiver::ExtractMembers(file.path, format, out, {"*.mid", "*.png"});
        velmora::archiver::ExtractRequested(file.path, format, out, byPlace);
        // Whatever was written is a plain file right in the folder.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(out, ec)) {
            if (!e.is_regular_file() || e.is_symlink()) std::abort();
            std::filesystem::remove(e.path(), ec);
        }
    }
    return 0;
}
