#include "wrd/WrdBinding.h"

#include "platform/AsciiCase.h"

#include "playback/Player.h"
#include "song/FileType.h"

#include <filesystem>
#include <system_error>

namespace velmora {

namespace {

// The file of that name, or one whose name differs only in case.
std::string FindNoCase(const std::filesystem::path& candidate) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
    const std::filesystem::path folder = candidate.has_parent_path() ? candidate.parent_path() : ".";
    const std::string want = candidate.filename().string();
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return {};
    for (const auto& entry : it) {
        std::error_code kind;
        if (EqualsNoCase(entry.path().filename().string(), want) && entry.is_regular_file(kind))
            return entry.path().string();
    }
    return {};
}

}  // namespace

std::string FindWrdScript(const std::string& songSourcePath) {
    if (songSourcePath.empty() || songSourcePath.back() == '/') return {};
    const std::string base = CompanionBaseOf(songSourcePath);
    for (const char* suffix : {"sry", "wrd"}) {
        std::string found = FindNoCase(base + suffix);
        if (!found.empty()) return found;
    }
    return {};
}

WrdBinding::WrdBinding(PluginFolders folders, MessageSink& messages,
                       std::function<std::unique_ptr<WrdEngineLibrary>()> loadLibrary)
    : folders_(std::move(folders)), messages_(messages), loadLibrary_(std::move(loadLibrary)) {
    if (!loadLibrary_) loadLibrary_ = [this] { return LoadDswrdPlugin(folders_); };
}

WrdBinding::~WrdBinding() { WrdClose(); }

bool WrdBinding::WrdLibraryPresent() const { return LibraryPresent(folders_, kDswrdPlugin); }

WrdEngineLibrary* WrdBinding::library() {
    if (!library_) library_ = loadLibrary_();
    return library_.get();
}

void WrdBinding::WrdAttach() {
    if (!WrdLibraryPresent() || !library() || !view_) {
        handle_.store(nullptr, std::memory_order_relaxed);
        return;
    }
    DswrdHandle h = library_->dswrdAttachHWND(view_->wrdWindowHandle());
    library_->dswrdSetCallBack(h, &WrdBinding::WrdCallback, reinterpret_cast<intptr_t>(this));
    handle_.store(h, std::memory_order_relaxed);
}

int32_t WrdBinding::WrdCallback(intptr_t code, const DswrdNotice* notice, intptr_t user) {
    (void)notice;
    auto* self = reinterpret_cast<WrdBinding*>(user);
    // The picture changed: the window paints it again, unless a seek is
    // still moving the engine (the seek repaints once at its end).
    if (self && code == kDswrdPictureChanged && self->wrdRepaintBlocked_ != -1 && self->view_)
        self->view_->repaintWrdWindow();
    return -1;
}

void WrdBinding::hideAndStop() {
    if (!view_) return;
    view_->hideWrdWindow();
    view_->setWrdProc(false);
}

void WrdBinding::WrdOpenForSong(const std::string& songSourcePath) {
    const std::string script = FindWrdScript(songSourcePath);
    if (script.empty()) {
        wrdPath_.clear();
        wrdActive_.store(0, std::memory_order_relaxed);
        hideAndStop();
        return;
    }
    wrdPath_ = script;
    wrdActive_.store(-1, std::memory_order_relaxed);
    if (!hasHandle()) {
        if (!WrdLibraryPresent()) {
            hideAndStop();  // the script is there, but no engine to play it
            return;
        }
        WrdAttach();
        if (!hasHandle()) {
            hideAndStop();
            return;
        }
    }
    if (!view_) return;
    if (showWrdSetting_ == -1) view_->showWrdWindow();
    view_->pumpEvents();
    library_->dswrdOpenFile(handle(), wrdPath_);
    view_->setWrdProc(true);
}

void WrdBinding::WRDProc() {
    // Without a script (after the no-song reset) there is nothing to move.
    if (!hasHandle() || !active() || !player_) return;
    const PanelState& panel = player_->panel();
    if (Load(wrdRestartPending_) == -1) {
        library_->dswrdRestart(handle());
        Store(wrdRestartPending_, int16_t{0});
    }
    const Song* song = player_->song();
    if (!song) return;
    DswrdPosition pos{16, Load(panel.songTick), song->timeBase, 0};
    library_->dswrdProcessingWRD(handle(), pos);
}

void WrdBinding::WrdPause() {
    if (view_) view_->setWrdProc(false);
}

void WrdBinding::WrdResume() {
    if (view_) view_->setWrdProc(true);
}

void WrdBinding::WrdClose() {
    if (!hasHandle()) return;
    if (view_) view_->setWrdProc(false);
    library_->dswrdReset(handle());
    library_->dswrdDestroy(handle());
    handle_.store(nullptr, std::memory_order_relaxed);
}

int32_t WrdBinding::MajorVersion() {
    if (!WrdLibraryPresent() || !library()) return 0;
    return library_->dswrdGetMajorVersion();
}

int32_t WrdBinding::MinorVersion() {
    if (!WrdLibraryPresent() || !library()) return 0;
    return library_->dswrdGetMinorVersion();
}

void WrdBinding::paused() {
    if (hooked()) WrdPause();
}

void WrdBinding::resumed() {
    if (hooked()) WrdResume();
}

// The engine has put SongTick back to 0 before these two.
void WrdBinding::stopped() {
    if (!hooked()) return;
    library_->dswrdRestart(handle());
}

void WrdBinding::located(uint32_t ms) {
    if (!hooked() || !player_ || !player_->song()) return;
    const Song& song = *player_->song();
    wrdRepaintBlocked_ = -1;
    library_->dswrdRestart(handle());
    DswrdPosition pos{16, static_cast<int32_t>(song.tempo.MsToTick(ms)), song.timeBase, 0};
    library_->dswrdProcessingWRD(handle(), pos);
    wrdRepaintBlocked_ = 0;
    if (view_) view_->repaintWrdWindow();
}

void WrdBinding::songCleared() {
    wrdPath_.clear();
    wrdActive_.store(0, std::memory_order_relaxed);
    if (view_) view_->setWrdProc(false);
}

void WrdBinding::wrdButtonUp() {
    if (hasHandle() && active() && view_) {
        wrdShowing_ = -1;
        view_->showWrdWindow();
        view_->bringWrdWindowToFront();
        wrdShowing_ = 0;
        return;
    }
    messages_.showInfo(kNoWrdMessage);
}

bool WrdBinding::PaintWrd(const DswrdSurface& surface) {
    if (!active() || !hasHandle() || wrdRepaintBlocked_ == -1) return false;
    library_->dswrdRepaint(handle(), surface);
    return true;
}

}  // namespace velmora
