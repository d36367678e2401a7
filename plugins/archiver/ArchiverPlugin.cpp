/*
 * Serves archive handles and command lines for the plugins. Opening reads the member list once,
 * and searches then walk that list in memory through one wildcard and one cursor kept in the
 * handle, so starting a new search ends the previous one. The caller owns the handle until it is
 * closed. Command lines need no handle.
 */
#include "plugins/archiver/ArchiverPlugin.h"

#include "plugins/archiver/ArchiverCommand.h"
#include "plugins/archiver/MemberNames.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace velmora::archiver {

namespace {

// What a handle points at: the member list read at opening, and the cursor
// of the last search.
struct OpenedArchive {
    std::vector<StoredMember> members;
    bool damaged = false;  // a header after the last member is damaged
    std::string wildcard;
    size_t next = 0;
};

// The cursor moves past a member before it is tested, so the next call resumes just after the one
// returned.
int FindFrom(OpenedArchive& a, MemberInfo* info) {
    while (a.next < a.members.size()) {
        const StoredMember& m = a.members[a.next++];
        if (!m.regular || m.baseName.empty() || !MatchWildcard(a.wildcard, m.baseName)) continue;
        if (info != nullptr) FillMemberInfo(m, *info);
        return 0;
    }
    // The end of a damaged archive is not the end of its members: the caller is told.
    return a.damaged ? kArchiverDamaged : -1;
}

// Needs room of at least 1, since room - 1 would wrap at 0; longer text is cut to leave space for
// the terminator.
void CopyText(char* to, size_t room, std::string_view text) {
    const size_t n = std::min(room - 1, text.size());
    std::memcpy(to, text.data(), n);
    to[n] = '\0';
}

}  // namespace

void FillMemberInfo(const StoredMember& m, MemberInfo& info) {
    std::memset(&info, 0, sizeof info);
    info.originalSize = static_cast<uint32_t>(std::min<uint64_t>(m.size, UINT32_MAX));
    // A path that would not fit with its terminator gives way to the base name instead of being
    // cut.
    const std::string& name = m.path.size() < sizeof info.fileName ? m.path : m.baseName;
    CopyText(info.fileName, sizeof info.fileName, name);
    const time_t t = static_cast<time_t>(m.mtime);
    struct tm local {};
    // DOS dates begin in 1980 and tm_year counts from 1900; earlier or unknown times keep the
    // zeros from memset.
    if (m.mtime > 0 && ::localtime_r(&t, &local) != nullptr && local.tm_year >= 80) {
        // 15 March 2024 packs as 44 << 9 | 3 << 5 | 15 = 22639.
        info.date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
        info.time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    }
    CopyText(info.attribute, sizeof info.attribute, "-rw-");
}

ArchiveHandle OpenArchiveHandle(ArchiveFormat format, const char* archivePath) {
    if (archivePath == nullptr) return nullptr;
    ArchiveListing listing = ListArchive(std::string(archivePath), format);
    if (!listing.opened) return nullptr;
    auto* a = new OpenedArchive;
    a->members = std::move(listing.members);
    a->damaged = listing.damaged;
    return a;
}

int FindFirstMember(ArchiveHandle handle, const char* wildcard, MemberInfo* info) {
    if (handle == nullptr) return -1;
    auto& a = *static_cast<OpenedArchive*>(handle);
    a.wildcard = wildcard == nullptr || *wildcard == '\0' ? "*" : wildcard;
    a.next = 0;
    return FindFrom(a, info);
}

// Before a first search the wildcard is empty and matches no name, so the cursor runs to the end.
int FindNextMember(ArchiveHandle handle, MemberInfo* info) {
    if (handle == nullptr) return -1;
    return FindFrom(*static_cast<OpenedArchive*>(handle), info);
}

int CloseArchiveHandle(ArchiveHandle handle) {
    delete static_cast<OpenedArchive*>(handle);
    return 0;
}

int RunCommandLine(ArchiveFormat format, const char* commandLine, char* output, uint32_t outputSize) {
    const CommandResult r = RunCommand(format, commandLine == nullptr ? std::string_view() : commandLine);
    if (output != nullptr && outputSize > 0) CopyText(output, outputSize, r.message);
    return r.code;
}

}  // namespace velmora::archiver
