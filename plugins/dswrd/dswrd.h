/* The C interface of the WRD engine plugin dswrd.so, as the host resolves it
 * by name. Every function is called on the host's user-interface thread.
 *
 *   handle = dswrdAttachHWND(window)       window: any non-null pointer of the host's
 *   dswrdSetCallBack(handle, fn, user)     fn(kDswrdPictureChanged, &notice, user)
 *   dswrdOpenFile(handle, path)            .sry (and, by its kind, other scripts)
 *   dswrdProcessingWRD(handle, &position)  twenty times a second while the song plays
 *   dswrdRestart(handle)                   back to the start of the script
 *   dswrdRepaint(handle, &surface)         the picture into the host's image
 *   dswrdReset(handle)                     the script closed, the picture black
 *   dswrdDestroy(handle)
 *
 * The picture is 640 x 480, one 32-bit value 0xFFRRGGBB per pixel.
 */
#ifndef VELMORA_DSWRD_H
#define VELMORA_DSWRD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* DswrdHandle;

/* WrdPosition: size is 16; tick and tpq are the song position and its ticks
 * per quarter note; the engine writes the last field (the tick it reached). */
typedef struct DswrdPosition {
    int32_t size;
    int32_t tick;
    int32_t tpq;
    int32_t reached;
} DswrdPosition;

/* The host's image (the "device context" of dswrdRepaint): width x height
 * pixels of 32 bits, bytesPerLine apart. The engine paints its 640 x 480
 * picture at the top left, clipped to the image. */
typedef struct DswrdSurface {
    int32_t size; /* sizeof(DswrdSurface) */
    int32_t width;
    int32_t height;
    int32_t bytesPerLine;
    void* bits;
} DswrdSurface;

/* The record handed to the callback. */
typedef struct DswrdNotice {
    int32_t size; /* sizeof(DswrdNotice) */
    int32_t code; /* kDswrdPictureChanged */
    int32_t tick; /* the song tick the picture belongs to */
} DswrdNotice;

enum { kDswrdPictureChanged = 1 };

typedef int32_t (*DswrdCallback)(intptr_t code, const DswrdNotice* notice, intptr_t user);

typedef DswrdHandle (*DswrdAttachHWNDFn)(void* window);
typedef int32_t (*DswrdSetCallBackFn)(DswrdHandle, DswrdCallback, intptr_t user);
typedef int32_t (*DswrdOpenFileFn)(DswrdHandle, const char* path);     /* 1 read, 0 not */
typedef int32_t (*DswrdProcessingWRDFn)(DswrdHandle, DswrdPosition*);
typedef int32_t (*DswrdRestartFn)(DswrdHandle);
typedef int32_t (*DswrdRepaintFn)(DswrdHandle, const DswrdSurface*);
typedef int32_t (*DswrdResetFn)(DswrdHandle);
typedef int32_t (*DswrdDestroyFn)(DswrdHandle);
typedef int32_t (*DswrdVersionFn)(void);

#ifdef __cplusplus
}
#endif

#endif
