#pragma once
// The C functions of the archiver plugins, shared by unlha32 and unzip32:
// each plugin's exports forward here with its own format.

#include "plugins/ArchiverApi.h"
#include "plugins/archiver/ArchiveReader.h"

#include <cstdint>

namespace velmora::archiver {

inline constexpr uint16_t kArchiverVersion = 100;  // 1.00

ArchiveHandle OpenArchiveHandle(ArchiveFormat format, const char* archivePath);
int FindFirstMember(ArchiveHandle handle, const char* wildcard, MemberInfo* info);
int FindNextMember(ArchiveHandle handle, MemberInfo* info);
int CloseArchiveHandle(ArchiveHandle handle);
// Runs the command line; the message, when there is room, goes to output.
int RunCommandLine(ArchiveFormat format, const char* commandLine, char* output, uint32_t outputSize);

// Fills the record for one member (exposed for the tests).
void FillMemberInfo(const StoredMember& member, MemberInfo& info);

}  // namespace velmora::archiver
