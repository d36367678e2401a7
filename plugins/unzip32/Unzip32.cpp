// unzip32.so: ZIP archives, read through libarchive.

#include "plugins/PluginExport.h"
#include "plugins/archiver/ArchiverPlugin.h"

using velmora::archiver::ArchiveFormat;
namespace core = velmora::archiver;

VELMORA_PLUGIN_EXPORT ArchiveHandle UnZipOpenArchive(void* window, const char* archivePath, uint32_t mode) {
    (void)window;
    (void)mode;
    return core::OpenArchiveHandle(ArchiveFormat::Zip, archivePath);
}

VELMORA_PLUGIN_EXPORT int UnZipFindFirst(ArchiveHandle handle, const char* wildcard, MemberInfo* info) {
    return core::FindFirstMember(handle, wildcard, info);
}

VELMORA_PLUGIN_EXPORT int UnZipFindNext(ArchiveHandle handle, MemberInfo* info) {
    return core::FindNextMember(handle, info);
}

VELMORA_PLUGIN_EXPORT int UnZipCloseArchive(ArchiveHandle handle) { return core::CloseArchiveHandle(handle); }

VELMORA_PLUGIN_EXPORT int UnZip(void* window, const char* commandLine, char* output, uint32_t outputSize) {
    (void)window;
    return core::RunCommandLine(ArchiveFormat::Zip, commandLine, output, outputSize);
}

// There is no busy pointer to keep or hide: the call only reports success.
VELMORA_PLUGIN_EXPORT int UnZipSetCursorMode(int mode) {
    (void)mode;
    return 1;
}

VELMORA_PLUGIN_EXPORT uint16_t UnZipGetVersion(void) { return core::kArchiverVersion; }
