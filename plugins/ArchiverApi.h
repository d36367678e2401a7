#ifndef VELMORA_PLUGINS_ARCHIVER_API_H
#define VELMORA_PLUGINS_ARCHIVER_API_H
/*
 * The C interface of the two archiver plugins, unlha32.so (LZH) and
 * unzip32.so (ZIP). Both export the same set of functions with the prefix
 * "Unlha" or "UnZip"; the player resolves them by name:
 *
 *   <P>OpenArchive(window, archivePath, mode)   -> handle, NULL when the file cannot be read
 *   <P>FindFirst(handle, wildcard, info)        -> 0 = a member found and described (as FindNext)
 *   <P>FindNext(handle, info)                   -> 0 = the next member found, kArchiverDamaged =
 *                                                 no more, but a damaged header ended the list
 *   <P>CloseArchive(handle)                     -> 0
 *   <P>(window, commandLine, output, outputSize) -> kArchiverOk or an error code
 *   <P>SetCursorMode(mode)                      -> 1
 *   <P>GetVersion()                             -> version times 100
 *
 * (<P> is "Unlha" or "UnZip"; the command function itself is "Unlha" or "UnZip".)
 *
 * Command lines (Q = one double quote; paths are full paths, a folder ends with "/"):
 *   LZH extract:  e -y1n1 Q archive Q Q folder/ Q Q member Q [Q member Q ...]
 *   ZIP extract:  -x --i -qq -o Q archive Q Q folder/ Q Q member Q [...]
 *   LZH add:      a -y1n1 Q archive Q Q file-or-pattern Q [...]
 *   LZH new:      a -y1n1 -replace Q archive Q Q file-or-pattern Q [...]
 * A word is a switch only when it begins with "-" and is not quoted: a
 * quoted name that begins with "-" is a name.
 * A member may be a wildcard ("*.png"); wildcards match the member's base
 * name without regard to ASCII case. Extraction writes every member by its
 * base name alone into the folder (regular-file members only, mode 0600, any
 * old file or link of that name removed first); a member named exactly is
 * written under the name asked for. Adding packs each file as an -lh5-
 * member with a level-2 header into a new archive, or into a copy of an
 * existing one that then replaces it; with "-replace" the new archive holds
 * the files alone. The new archive keeps the old one's mode, and a link in
 * its place is written through when it leads to a regular file (anything
 * else is refused). Its names are all CP932 when each has a CP932 form,
 * otherwise all UTF-8, and each header says which (code page 932 or 65001).
 *
 * Member names are UTF-8: names stored in the archive that are not valid
 * UTF-8 are read as CP932 (Shift-JIS). The find functions report regular-file
 * members only; their wildcard matches the base name too, and the info record
 * holds the stored path with "/" separators (the base name alone when the
 * path does not fit).
 *
 * Every function runs on the caller's thread; a handle belongs to one thread.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)
/* The member record the find functions fill (558 bytes, little-endian numbers). */
typedef struct MemberInfo {
    uint32_t originalSize;
    uint32_t compressedSize;  /* 0 when the reader cannot tell */
    uint32_t crc;             /* 0 when the reader cannot tell */
    uint32_t flags;
    uint32_t osType;
    uint16_t ratio;           /* compressed / original in tenths of a percent */
    uint16_t date;            /* DOS date of the modification time */
    uint16_t time;            /* DOS time */
    char fileName[513];       /* UTF-8, NUL-terminated */
    char padding[3];
    char attribute[8];
    char method[8];
} MemberInfo;
#pragma pack(pop)

typedef void* ArchiveHandle;

/* Results of the command function. */
enum {
    kArchiverOk = 0,
    kArchiverBadCommand = 0x8001,    /* the command line makes no sense */
    kArchiverCannotRead = 0x8002,    /* the archive is missing or not an archive of this type */
    kArchiverNoMember = 0x8003,      /* no member matched a name asked for */
    kArchiverTooLarge = 0x8004,      /* a member was refused: absurd size or ratio */
    kArchiverCannotWrite = 0x8005,   /* the folder or the new archive cannot be written */
    kArchiverDamaged = 0x8006,       /* a member's data is damaged */
    kArchiverUnsafeMember = 0x8007,  /* a member was skipped: not a regular file or no usable name */
    kArchiverNoRoom = 0x8008         /* the folder's file system is full */
};

/* The largest member the plugins extract or pack (also the most one command
 * writes in all), and the largest ratio of a member's size to its archive's
 * size they accept once it is above 1 MiB. */
#define VELMORA_ARCHIVER_MAX_MEMBER_BYTES (256u * 1024u * 1024u)
#define VELMORA_ARCHIVER_MAX_RATIO 1024u

typedef ArchiveHandle (*ArchiverOpenArchiveFn)(void* window, const char* archivePath, uint32_t mode);
typedef int (*ArchiverFindFirstFn)(ArchiveHandle handle, const char* wildcard, MemberInfo* info);
typedef int (*ArchiverFindNextFn)(ArchiveHandle handle, MemberInfo* info);
typedef int (*ArchiverCloseArchiveFn)(ArchiveHandle handle);
typedef int (*ArchiverCommandFn)(void* window, const char* commandLine, char* output, uint32_t outputSize);
typedef int (*ArchiverSetCursorModeFn)(int mode);
typedef uint16_t (*ArchiverGetVersionFn)(void);

#ifdef __cplusplus
}
static_assert(sizeof(MemberInfo) == 558, "MemberInfo keeps the archivers' byte layout");
#endif

#endif
