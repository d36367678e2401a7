#pragma once
// The WRD engine library as the WRD binding calls it: the C functions of
// dswrd.so behind one small interface, so tests can put a recorder in its
// place. UI thread only.

#include "platform/PluginLibrary.h"
#include "plugins/dswrd/dswrd.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

class WrdEngineLibrary {
public:
    virtual ~WrdEngineLibrary() = default;
    virtual DswrdHandle dswrdAttachHWND(void* window) = 0;
    virtual void dswrdSetCallBack(DswrdHandle h, DswrdCallback callback, intptr_t user) = 0;
    virtual int32_t dswrdOpenFile(DswrdHandle h, const std::string& path) = 0;  // 1 read, 0 not
    virtual void dswrdProcessingWRD(DswrdHandle h, DswrdPosition& position) = 0;
    virtual void dswrdRestart(DswrdHandle h) = 0;
    virtual void dswrdRepaint(DswrdHandle h, const DswrdSurface& surface) = 0;
    virtual void dswrdReset(DswrdHandle h) = 0;
    virtual void dswrdDestroy(DswrdHandle h) = 0;
    virtual int32_t dswrdGetMajorVersion() = 0;
    virtual int32_t dswrdGetMinorVersion() = 0;
};

// dswrd.so loaded from the plugin folders; nothing when it is missing,
// cannot be loaded or lacks one of the functions (`error` says which).
std::unique_ptr<WrdEngineLibrary> LoadDswrdPlugin(const PluginFolders& folders, std::string* error = nullptr);

}  // namespace velmora
