#pragma once
// The C interface of the Recomposer converter plugin (rcpcv.so). The player
// resolves these by name; the argument and result types are fixed here so
// that both sides agree.
//
//   h = rcpcvConvertFile(path, 0, 0, 0, 0);   read and convert; NULL on failure
//   rcpcvGetOriginalFileType(h);              1..4, the source type
//   rcpcvSaveSMF(h, target);                  write the standard MIDI file
//   rcpcvDeleteObject(h);                     release
//
// Paths are zero-terminated byte strings as the file system takes them. The
// saved file is readable by its owner only (0600) and a link standing at the
// target is replaced, never followed. Any thread; one handle is not shared
// between threads.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RcpcvSong* RcpcvHandle;

// The reserved arguments must be 0.
typedef RcpcvHandle RcpcvConvertFileFn(const char* path, int32_t reserved1, int32_t reserved2, int32_t reserved3,
                                       int32_t reserved4);
// 1 "RCM Ver 2.0", 2 "RCM Ver 2.5F", 3 "RCM Ver 2.5G", 4 "RCM for Windows95"; 0 for NULL.
typedef int32_t RcpcvGetOriginalFileTypeFn(RcpcvHandle song);
// 1 when the file was written, 0 otherwise.
typedef int32_t RcpcvSaveSmfFn(RcpcvHandle song, const char* path);
typedef void RcpcvDeleteObjectFn(RcpcvHandle song);
typedef int32_t RcpcvGetVersionFn(void);

#ifdef __cplusplus
}
#endif
