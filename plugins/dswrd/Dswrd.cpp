// The C functions of dswrd.so (declared in dswrd.h): one engine instance per
// attached window, holding at most one open script.

#include "plugins/PluginExport.h"
#include "plugins/dswrd/dswrd.h"
#include "plugins/dswrd/WrdScript.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

using velmora::wrd::kPictureHeight;
using velmora::wrd::kPictureWidth;

constexpr int32_t kMajorVersion = 1;
constexpr int32_t kMinorVersion = 0;

// State behind one handle. A null `script` means nothing is open; `tick` is the last position
// passed in and goes out with change notices.
struct Engine {
    void* window = nullptr;
    DswrdCallback callback = nullptr;
    intptr_t user = 0;
    std::unique_ptr<velmora::wrd::WrdScript> script;
    int32_t tick = 0;
};

void Log(const std::string& line) { std::fprintf(stderr, "dswrd: %s\n", line.c_str()); }

Engine* EngineOf(DswrdHandle h) { return static_cast<Engine*>(h); }

// Asks the script for its change flag before looking at the callback, so a change is used up even
// when nobody listens, and a callback set later does not hear of it.
void Notify(Engine& e) {
    if (!e.script || !e.script->takeChanged() || !e.callback) return;
    const DswrdNotice notice{static_cast<int32_t>(sizeof(DswrdNotice)), kDswrdPictureChanged, e.tick};
    e.callback(kDswrdPictureChanged, &notice, e.user);
}

}  // namespace

// The engine belongs to the caller through the returned handle and lives until dswrdDestroy.
VELMORA_PLUGIN_EXPORT DswrdHandle dswrdAttachHWND(void* window) {
    auto* e = new Engine;
    e->window = window;
    return e;
}

VELMORA_PLUGIN_EXPORT int32_t dswrdSetCallBack(DswrdHandle h, DswrdCallback callback, intptr_t user) {
    Engine* e = EngineOf(h);
    if (!e) return 0;
    e->callback = callback;
    e->user = user;
    return 1;
}

VELMORA_PLUGIN_EXPORT int32_t dswrdOpenFile(DswrdHandle h, const char* path) {
    Engine* e = EngineOf(h);
    if (!e) return 0;
    // The next script replaces the last one, open or not.
    e->script.reset();
    e->tick = 0;
    if (path && *path) e->script = velmora::wrd::OpenWrdScript(path, Log);
    // The notice goes out whether the open worked or failed, since in both cases the picture
    // differs from the last one: a failed open leaves a black picture to repaint.
    if (e->callback) {
        const DswrdNotice notice{static_cast<int32_t>(sizeof(DswrdNotice)), kDswrdPictureChanged, 0};
        e->callback(kDswrdPictureChanged, &notice, e->user);
    }
    // Opening may already have drawn the first picture. The notice above covered that, so the flag
    // is dropped here to keep the next Notify from reporting it again.
    if (e->script) e->script->takeChanged();
    return e->script ? 1 : 0;
}

VELMORA_PLUGIN_EXPORT int32_t dswrdProcessingWRD(DswrdHandle h, DswrdPosition* position) {
    Engine* e = EngineOf(h);
    if (!e || !position || position->size < static_cast<int32_t>(sizeof(DswrdPosition)) || !e->script) return 0;
    // The casts below would turn a negative tick into a huge position, and a `tpq` of zero gives
    // no tempo grid to convert with.
    if (position->tick < 0 || position->tpq <= 0) return 0;
    e->tick = position->tick;
    e->script->processTo(static_cast<uint32_t>(position->tick), static_cast<uint32_t>(position->tpq));
    position->reached = position->tick;
    Notify(*e);
    return 1;
}

VELMORA_PLUGIN_EXPORT int32_t dswrdRestart(DswrdHandle h) {
    Engine* e = EngineOf(h);
    if (!e || !e->script) return 0;
    e->tick = 0;
    e->script->restart();
    Notify(*e);
    return 1;
}

VELMORA_PLUGIN_EXPORT int32_t dswrdRepaint(DswrdHandle h, const DswrdSurface* surface) {
    Engine* e = EngineOf(h);
    if (!e || !surface || surface->size < static_cast<int32_t>(sizeof(DswrdSurface)) || !surface->bits) return 0;
    if (surface->width <= 0 || surface->height <= 0 || surface->bytesPerLine < surface->width * 4) return 0;
    // Only the overlap of surface and picture is written, from the top left corner. Surface pixels
    // beyond the picture keep what they had, so a larger surface has to be cleared by its owner.
    const int w = std::min(surface->width, kPictureWidth);
    const int h2 = std::min(surface->height, kPictureHeight);
    const uint32_t* picture = e->script ? e->script->picture() : nullptr;
    for (int y = 0; y < h2; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->bits) +
                                                static_cast<size_t>(y) * static_cast<size_t>(surface->bytesPerLine));
        if (picture)
            std::memcpy(row, picture + static_cast<size_t>(y) * kPictureWidth, static_cast<size_t>(w) * 4);
        else
            std::fill(row, row + w, 0xFF000000u);
    }
    return 1;
}

// Closes the script but keeps the window and the callback, so the handle can open another one. No
// notice is sent.
VELMORA_PLUGIN_EXPORT int32_t dswrdReset(DswrdHandle h) {
    Engine* e = EngineOf(h);
    if (!e) return 0;
    e->script.reset();
    e->tick = 0;
    return 1;
}

VELMORA_PLUGIN_EXPORT int32_t dswrdDestroy(DswrdHandle h) {
    delete EngineOf(h);
    return 1;
}

VELMORA_PLUGIN_EXPORT int32_t dswrdGetMajorVersion(void) { return kMajorVersion; }
VELMORA_PLUGIN_EXPORT int32_t dswrdGetMinorVersion(void) { return kMinorVersion; }
