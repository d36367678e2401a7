#include "wrd/WrdEngineLibrary.h"

#include <type_traits>

namespace velmora {

namespace {

class DswrdPlugin final : public WrdEngineLibrary {
public:
    explicit DswrdPlugin(std::unique_ptr<PluginLibrary> lib) : lib_(std::move(lib)) {}

    // False when a function is missing.
    bool resolve(std::string* error) {
        bool ok = true;
        const auto get = [&](auto& fn, const char* name) {
            fn = lib_->Resolve<std::remove_pointer_t<std::remove_reference_t<decltype(fn)>>>(name);
            if (!fn) {
                ok = false;
                if (error) *error = lib_->path() + " has no " + name;
            }
        };
        get(attach_, "dswrdAttachHWND");
        get(setCallBack_, "dswrdSetCallBack");
        get(open_, "dswrdOpenFile");
        get(process_, "dswrdProcessingWRD");
        get(restart_, "dswrdRestart");
        get(repaint_, "dswrdRepaint");
        get(reset_, "dswrdReset");
        get(destroy_, "dswrdDestroy");
        get(major_, "dswrdGetMajorVersion");
        get(minor_, "dswrdGetMinorVersion");
        return ok;
    }

    DswrdHandle dswrdAttachHWND(void* window) override { return attach_(window); }
    void dswrdSetCallBack(DswrdHandle h, DswrdCallback callback, intptr_t user) override { setCallBack_(h, callback, user); }
    int32_t dswrdOpenFile(DswrdHandle h, const std::string& path) override { return open_(h, path.c_str()); }
    void dswrdProcessingWRD(DswrdHandle h, DswrdPosition& position) override { process_(h, &position); }
    void dswrdRestart(DswrdHandle h) override { restart_(h); }
    void dswrdRepaint(DswrdHandle h, const DswrdSurface& surface) override { repaint_(h, &surface); }
    void dswrdReset(DswrdHandle h) override { reset_(h); }
    void dswrdDestroy(DswrdHandle h) override { destroy_(h); }
    int32_t dswrdGetMajorVersion() override { return major_(); }
    int32_t dswrdGetMinorVersion() override { return minor_(); }

private:
    std::unique_ptr<PluginLibrary> lib_;
    DswrdAttachHWNDFn attach_ = nullptr;
    DswrdSetCallBackFn setCallBack_ = nullptr;
    DswrdOpenFileFn open_ = nullptr;
    DswrdProcessingWRDFn process_ = nullptr;
    DswrdRestartFn restart_ = nullptr;
    DswrdRepaintFn repaint_ = nullptr;
    DswrdResetFn reset_ = nullptr;
    DswrdDestroyFn destroy_ = nullptr;
    DswrdVersionFn major_ = nullptr;
    DswrdVersionFn minor_ = nullptr;
};

}  // namespace

std::unique_ptr<WrdEngineLibrary> LoadDswrdPlugin(const PluginFolders& folders, std::string* error) {
    const std::string path = FindPlugin(folders, kDswrdPlugin);
    if (path.empty()) {
        if (error) *error = std::string(kDswrdPlugin) + " is not installed";
        return nullptr;
    }
    std::unique_ptr<PluginLibrary> lib = PluginLibrary::Load(path, error);
    if (!lib) return nullptr;
    auto plugin = std::make_unique<DswrdPlugin>(std::move(lib));
    if (!plugin->resolve(error)) return nullptr;
    return plugin;
}

}  // namespace velmora
