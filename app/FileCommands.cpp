#include "app/FileCommands.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "app/FileDialogs.h"
#include "playlist/ListFile.h"
#include "playlist/OpenPaths.h"
#include "playlist/PlayList.h"
#include "song/FileType.h"

namespace velmora {

FileCommands::FileCommands(PlayList& list, const OpenSources& sources, FileDialogs& dialogs, QWidget* owner,
                           QObject* parent)
    : QObject(parent), list_(list), sources_(sources), dialogs_(dialogs), owner_(owner) {
    // Served from the event loop once the start that held them is over.
    list_.setIdleHandler([this] {
        if (waiting_.empty()) return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                std::vector<Waiting> openings;
                openings.swap(waiting_);
                for (const Waiting& w : openings) Open(w.paths, w.into);
            },
            Qt::QueuedConnection);
    });
}

void FileCommands::Open(const std::vector<std::string>& paths, OpenInto into) {
    if (paths.empty()) return;
    if (list_.busy() || !waiting_.empty()) {
        waiting_.push_back({paths, into});
        return;
    }
    OpenPaths(paths, list_, sources_, into);
}

void FileCommands::FileOpenClick() {
    std::vector<std::string> paths;
    for (const QString& p : dialogs_.openSongs(owner_)) paths.push_back(p.toStdString());
    Open(paths);
}

void FileCommands::FolderOpenClick() {
    const QString folder = dialogs_.chooseFolder(owner_);
    if (folder.isEmpty()) return;
    // A folder without songs does nothing and says nothing.
    Open(ListFolderSongs(folder.toStdString(), sources_.ConverterPresent()));
}

void FileCommands::ListSaveClick() {
    if (list_.PlayCount() == 0) {
        sources_.messages.showError(std::string(msg::kNoListEntries));
        return;
    }
    const bool lzh = lzh_.available && lzh_.pack && lzh_.available();
    const std::string name = dialogs_.saveList(owner_, lzh).toStdString();
    if (name.empty()) return;
    switch (FileTypeOf(name)) {
        case FileType::ListFile:
            if (std::optional<std::string> failed = WriteListFile(name, list_.Entries()))
                sources_.messages.showError(std::string(msg::kListNotWritten) + "\n" + name + "\n" + *failed);
            break;
        case FileType::Lzh:
            if (lzh) lzh_.pack(name, list_.Entries());
            break;
        default: break;  // neither type: nothing is saved
    }
}

std::vector<std::string> FileCommands::DroppedPaths(const QMimeData& data) {
    std::vector<std::string> paths;
    if (!data.hasUrls()) return paths;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

void FileCommands::acceptDrops(QWidget* target) {
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool FileCommands::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto* e = static_cast<QDragEnterEvent*>(event);
            if (e->mimeData() && !DroppedPaths(*e->mimeData()).empty()) {
                e->acceptProposedAction();
                return true;
            }
            return false;
        }
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (e->mimeData() && !DroppedPaths(*e->mimeData()).empty()) {
                e->acceptProposedAction();
                return true;
            }
            return false;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            if (!e->mimeData()) return false;
            std::vector<std::string> paths = DroppedPaths(*e->mimeData());
            if (paths.empty()) return false;
            e->acceptProposedAction();
            // Opened once the drop is over: the first song's start lets
            // events run, and the dragging program waits for the answer.
            QMetaObject::invokeMethod(this, [this, paths = std::move(paths)] { Open(paths); }, Qt::QueuedConnection);
            return true;
        }
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace velmora
