#include "platform/PluginLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace velmora {

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string InFolder(const std::string& folder, std::string_view fileName) {
    if (folder.empty()) return {};
    std::string path = folder;
    if (path.back() != '/') path += '/';
    path += fileName;
    return path;
}

}  // namespace

PluginFolders DefaultPluginFolders() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    std::filesystem::path appDir = exe.parent_path();
    return {appDir.string(), (appDir.parent_path() / "lib" / "velmora").string()};
}

std::string FindPlugin(const PluginFolders& folders, std::string_view fileName) {
    // A name with a folder in it could reach outside both folders.
    if (fileName.empty() || fileName.find('/') != std::string_view::npos) return {};
    for (const std::string* folder : {&folders.appDir, &folders.systemDir}) {
        std::string path = InFolder(*folder, fileName);
        if (!path.empty() && IsRegularFile(path)) return path;
    }
    return {};
}

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path, std::string* error) {
    // RTLD_LOCAL keeps one plugin's symbols from answering for another's.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char* why = ::dlerror();
            *error = why ? why : "cannot load " + path;
        }
        return nullptr;
    }
    return std::unique_ptr<PluginLibrary>(new PluginLibrary(handle, path));
}

PluginLibrary::~PluginLibrary() { ::dlclose(handle_); }

void* PluginLibrary::ResolveAddress(const char* symbol) const { return ::dlsym(handle_, symbol); }

}  // namespace velmora
