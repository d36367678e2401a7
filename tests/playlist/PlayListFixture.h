#pragma once
// The play list on the engine's test bench: the player on a manual clock and
// a recording port, songs in memory behind real (empty) files, and the
// list's menu mirror recorded.

#include "playlist/OpenPaths.h"
#include "playlist/PlayList.h"
#include "tests/playback/EngineFixture.h"
#include "tests/playlist/PrintEntry.h"

#include <sys/stat.h>

namespace velmora::test {

// The menu as the list last left it.
class MenuRecorder final : public PlayListView {
public:
    void showFileList(std::span<const PlayListEntry> entries) override {
        captions.clear();
        for (const PlayListEntry& e : entries) captions.push_back(e.fileName);
        ticked = 0;
        ++rebuilds;
    }
    void tickFileList(int32_t entry) override { ticked = entry; }
    void tickListMode(int32_t mode) override { listMode = mode; }
    std::vector<std::string> captions{"なし"};
    int32_t ticked = 0;
    int32_t listMode = 0;
    int rebuilds = 0;
};

class PlayListTest : public EngineTest {
protected:
    PlayList& list() {
        PlayList& l = playList();
        l.setView(&menu);
        return l;
    }
    // A song that plays for ten seconds; its name decides its type.
    PlayListEntry song(const std::string& name) {
        SongBuilder b;
        b.at(0, 0x90, 60, 100).at(10000, 0x80, 60, 0);
        return addSong(name, b);
    }
    std::string pathOf(const PlayListEntry& e) const { return (std::filesystem::path(e.folder) / e.fileName).string(); }
    // A file there, but not a song the loader can read: it fails to start.
    std::string badSong(const std::string& name) {
        const std::string p = (dir_ / name).string();
        std::ofstream(p).put('x');
        return p;
    }
    std::vector<std::string> listed() {
        std::vector<std::string> names;
        for (const PlayListEntry& e : list().Entries()) names.push_back(e.fileName);
        return names;
    }
    OpenResult open(const std::vector<std::string>& paths) { return OpenPaths(paths, list(), sources); }

    MenuRecorder menu;
    OpenSources sources{messages};
};

}  // namespace velmora::test
