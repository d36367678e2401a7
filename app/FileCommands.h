#pragma once
// The work of the control window's file menu ("ファイルを開く", "フォルダを
// 開く", "リストを保存") and of files dropped on either window: each ends in
// OpenPaths, or for the save, in the list file (or the LZH packing).
//
// UI thread only.

#include <QObject>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "playlist/OpenPaths.h"
#include "playlist/PlayListEntry.h"

class QMimeData;
class QWidget;

namespace velmora {

class FileDialogs;
class MessageSink;
class PlayList;

class FileCommands : public QObject {
    Q_OBJECT
public:
    FileCommands(PlayList& list, const OpenSources& sources, FileDialogs& dialogs, QWidget* owner,
                 QObject* parent = nullptr);

    // Packing the list's songs into an LZH archive, when it can be done here.
    struct LzhPacking {
        std::function<bool()> available;
        // Packs the songs into the archive `name`; shows its own messages.
        std::function<void(const std::string& name, std::span<const PlayListEntry> entries)> pack;
    };
    void setLzhPacking(LzhPacking packing) { lzh_ = std::move(packing); }

    void FileOpenClick();
    void FolderOpenClick();
    void ListSaveClick();
    // OpenPaths with these paths (unquoted and checked there). While a song
    // is being started (the start lets window events run, so a drop or a
    // second start's hand-over can arrive then) the opening waits until that
    // start is over, and openings run in the order they came.
    void Open(const std::vector<std::string>& paths, OpenInto into = OpenInto::ByOpenMode);

    // `target` takes drops of files, and so do its children that do not take
    // drops of their own: the dropped paths are opened in the order given.
    void acceptDrops(QWidget* target);
    // The local files a drop carries, in order (anything else is left out).
    static std::vector<std::string> DroppedPaths(const QMimeData& data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PlayList& list_;
    const OpenSources& sources_;
    FileDialogs& dialogs_;
    QWidget* owner_;
    LzhPacking lzh_;
    struct Waiting {
        std::vector<std::string> paths;
        OpenInto into;
    };
    std::vector<Waiting> waiting_;
};

}  // namespace velmora
