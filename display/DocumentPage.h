#pragma once
// The main window's "Document" page: the document that came with the song
// ("ファイル名" and its path, the text) and the web addresses found in it;
// a double click on an address asks for it to be opened.
//
// UI thread only.

#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;
class QPlainTextEdit;

namespace velmora {

class DocumentPage : public QWidget {
    Q_OBJECT
public:
    explicit DocumentPage(QWidget* parent = nullptr);

    // An empty path empties the page.
    void showDocument(const QString& path, const QString& text, const QStringList& urls);

    // Double click on RelateURL: the selected address, if any.
    void relateUrlDoubleClicked();

    QLabel* Label1 = nullptr;
    QLabel* DocFileName = nullptr;
    QPlainTextEdit* DocMain = nullptr;
    QLabel* Label3 = nullptr;
    QListWidget* RelateURL = nullptr;

signals:
    void addressChosen(const QString& address);
};

}  // namespace velmora
