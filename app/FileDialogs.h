#pragma once
// The file dialogs of the control window's file menu, behind one small
// interface so that tests answer them without showing anything.
//
// UI thread only.

#include <QString>
#include <QStringList>

class QWidget;

namespace velmora {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // "MIDIファイルを開く": the chosen files in the dialog's order; empty on cancel.
    virtual QStringList openSongs(QWidget* owner) = 0;
    // "MIDIファイルがあるフォルダを指定してください": the folder; empty on cancel.
    virtual QString chooseFolder(QWidget* owner) = 0;
    // "リストファイルの保存": the name chosen (the dialog asks before
    // replacing a file); empty on cancel. The LZH type is offered only when
    // songs can be packed.
    virtual QString saveList(QWidget* owner, bool offerLzh) = 0;
};

// The desktop's own dialogs. Each opens where the last choice was made
// (the current folder at first).
class QtFileDialogs final : public FileDialogs {
public:
    QStringList openSongs(QWidget* owner) override;
    QString chooseFolder(QWidget* owner) override;
    QString saveList(QWidget* owner, bool offerLzh) override;

private:
    QString startFolder() const;
    QString lastFolder_;
};

// The open dialog's filter: description, then the patterns, in either case.
QString SongFilter();

}  // namespace velmora
