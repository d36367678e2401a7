// unlha32.so: LZH archives. Reading goes through libarchive; adding files
// writes -lh5- members of our own.

#include "plugins/PluginExport.h"
#include "plugins/archiver/ArchiverPlugin.h"

using velmora::archiver::ArchiveFormat;
namespace core = velmora::archiver;

VELMORA_PLUGIN_EXPORT ArchiveHandle UnlhaOpenArchive(void* window, const char* archivePath, uint32_t mode) {
    (void)window;
    (void)mode;
    return core::OpenArchiveHandle(ArchiveFormat::Lzh, archivePath);
}

VELMORA_PLUGIN_EXPORT int UnlhaFindFirst(ArchiveHandle handle, const char* wildcard, MemberInfo* info) {
    return core::FindFirstMember(handle, wildcard, info);
}

VELMORA_PLUGIN_EXPORT int UnlhaFindNext(ArchiveHandle handle, MemberInfo* info) {
    return core::FindNextMember(handle, info);
}

VELMORA_PLUGIN_EXPORT int UnlhaCloseArchive(ArchiveHandle handle) { return core::CloseArchiveHandle(handle); }

VELMORA_PLUGIN_EXPORT int Unlha(void* window, const char* commandLine, char* output, uint32_t outputSize) {
    (void)window;
    return core::RunCommandLine(ArchiveFormat::Lzh, commandLine, output, outputSize);
}

// There is no busy pointer to keep or hide: the call only reports success.
VELMORA_PLUGIN_EXPORT int UnlhaSetCursorMode(int mode) {
    (void)mode;
    return 1;
}

VELMORA_PLUGIN_EXPORT uint16_t UnlhaGetVersion(void) { return core::kArchiverVersion; }
