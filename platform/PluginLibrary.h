#pragma once
// The outside libraries the player uses (the two archivers, the Recomposer
// converter and the WRD engine) are plugins of our own: shared libraries
// loaded at run time by file name, from the program's folder first and then
// from the installed plugin folder. A plugin counts as present when its file
// is there; the folders are injectable, so a test adds or removes the file.
//
// UI thread only (loading and resolving); the functions a plugin exports are
// then called wherever their owner calls them.

#include <memory>
#include <string>
#include <string_view>

namespace velmora {

inline constexpr std::string_view kUnlhaPlugin = "unlha32.so";
inline constexpr std::string_view kUnzipPlugin = "unzip32.so";
inline constexpr std::string_view kRcpcvPlugin = "rcpcv.so";
inline constexpr std::string_view kDswrdPlugin = "dswrd.so";

struct PluginFolders {
    std::string appDir;     // AppDir: the folder of the running program
    std::string systemDir;  // the installed plugin folder
};

// appDir is the folder of the running executable; systemDir is
// <appDir>/../lib/velmora, where both the installed program and the build
// tree keep the plugins.
PluginFolders DefaultPluginFolders();

// The path of the plugin file, the program's folder first; "" when neither
// folder holds a regular file of that name.
std::string FindPlugin(const PluginFolders& folders, std::string_view fileName);

// LibraryPresent: the plugin's file is there.
inline bool LibraryPresent(const PluginFolders& folders, std::string_view fileName) {
    return !FindPlugin(folders, fileName).empty();
}

// One loaded plugin; unloaded on destruction.
class PluginLibrary {
public:
    // Nothing when the file cannot be loaded; `error` then says why.
    static std::unique_ptr<PluginLibrary> Load(const std::string& path, std::string* error = nullptr);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // The exported function of that name, or nullptr when the plugin lacks it.
    template <typename Fn>
    Fn* Resolve(const char* symbol) const {
        return reinterpret_cast<Fn*>(ResolveAddress(symbol));
    }

    const std::string& path() const { return path_; }

private:
    PluginLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    void* ResolveAddress(const char* symbol) const;

    void* handle_;
    std::string path_;
};

}  // namespace velmora
