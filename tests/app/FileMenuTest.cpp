#include "AppFixture.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

#include <utility>

#include "app/CtlWnd.h"
#include "display/DocumentPage.h"
#include "display/MainWnd.h"
#include "playback/Player.h"
#include "playlist/SongLoader.h"
#include "display/ControlPanel.h"
#include "playlist/PlayList.h"

namespace velmora::test {
namespace {

using FileMenuTest = ProgramTest;

QStringList Captions(const CtlWnd& ctl) {
    QStringList out;
    for (QAction* a : ctl.testParts().FileList) out << a->text();
    return out;
}

int Ticked(const CtlWnd& ctl) {
    for (size_t k = 0; k < ctl.testParts().FileList.size(); ++k)
        if (ctl.testParts().FileList[k]->isChecked()) return static_cast<int>(k) + 1;
    return 0;
}

// Drops the files on a window as the window system would hand them over.
bool Drop(QWidget* target, const std::vector<std::string>& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

// A name on disk in CP932 bytes (not UTF-8) is shown as it reads in CP932,
// in the menu and on the panel, and the song still opens by its bytes.
TEST_F(FileMenuTest, ANameThatIsNotUtf8IsShownAsCp932) {
    const std::string path = WriteFile("\x83\x65\x83\x58\x83\x67.mid", TinySong());  // テスト.mid
    program().Start(path);
    EXPECT_EQ(Captions(program().ctlWnd()), QStringList{QStringLiteral("テスト.mid")});
    EXPECT_EQ(program().ctlWnd().testParts().CTLBase->fileName(), QStringLiteral("テスト.mid"));
    EXPECT_EQ(program().player().state().currentFile, "テスト.mid");
    EXPECT_EQ(program().player().song() != nullptr, true);
    EXPECT_TRUE(messages.shown.empty()) << ::testing::PrintToString(messages.shown);
}

TEST_F(FileMenuTest, TheOpenDialogsFilesMakeTheListAndItsMenu) {
    program().Start("");
    CtlWnd& ctl = program().ctlWnd();
    EXPECT_EQ(Captions(ctl), QStringList{QStringLiteral("なし")});
    ctl.testParts().FileList[0]->trigger();  // "なし" does nothing
    EXPECT_EQ(service.opens[0], 0);

    dialogs.files = {QString::fromStdString(WriteFile("b&c.mid", TinySong())),
                     QString::fromStdString(WriteFile("a.mid", TinySong()))};
    ctl.testParts().FileOpen->trigger();
    EXPECT_EQ(dialogs.opens, 1);
    EXPECT_EQ(Captions(ctl), (QStringList{QStringLiteral("b&&c.mid"), QStringLiteral("a.mid")}));
    EXPECT_EQ(Ticked(ctl), 1);
    EXPECT_EQ(program().player().state().currentFile, "b&c.mid");

    ctl.testParts().FileList[1]->trigger();
    EXPECT_EQ(program().player().state().currentFile, "a.mid");
    EXPECT_EQ(Ticked(ctl), 2);
    ctl.testParts().FileList[1]->trigger();  // the current song again: not restarted, still ticked
    EXPECT_EQ(Ticked(ctl), 2);
    ctl.nextClick();
    EXPECT_EQ(program().player().state().currentFile, "b&c.mid");
    EXPECT_EQ(Ticked(ctl), 1);

    // Cancelled: nothing changes.
    dialogs.files.clear();
    ctl.testParts().FileOpen->trigger();
    EXPECT_EQ(Captions(ctl).size(), 2);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FileMenuTest, AppendModeFromTheMenuAndANewListShrinksTheMenu) {
    program().Start(WriteFile("one.mid", TinySong()));
    CtlWnd& ctl = program().ctlWnd();
    EXPECT_EQ(Captions(ctl), QStringList{QStringLiteral("one.mid")});
    ctl.testParts().ListMode[1]->trigger();
    EXPECT_EQ(program().playList().OpenMode(), 1);
    dialogs.files = {QString::fromStdString(WriteFile("two.mid", TinySong())),
                     QString::fromStdString(WriteFile("three.mid", TinySong()))};
    ctl.testParts().FileOpen->trigger();
    EXPECT_EQ(Captions(ctl).size(), 3);
    EXPECT_EQ(Ticked(ctl), 1);
    EXPECT_EQ(program().player().state().currentFile, "one.mid");
    ctl.testParts().ListMode[0]->trigger();
    EXPECT_TRUE(ctl.testParts().ListMode[0]->isChecked());
    EXPECT_FALSE(ctl.testParts().ListMode[1]->isChecked());
    dialogs.files = {QString::fromStdString(WriteFile("four.mid", TinySong()))};
    ctl.testParts().FileOpen->trigger();
    EXPECT_EQ(Captions(ctl), QStringList{QStringLiteral("four.mid")});
    EXPECT_EQ(Ticked(ctl), 1);
}

TEST_F(FileMenuTest, TheFolderCommandOpensTheFoldersSongs) {
    program().Start("");
    WriteFile("b.rmi", TinySong());
    WriteFile("c.mid", TinySong());
    WriteFile("a.mid", TinySong());
    WriteFile("notes.txt", TinySong());
    dialogs.folder = QString::fromStdString(dir());
    program().ctlWnd().testParts().FolderOpen->trigger();
    EXPECT_EQ(Captions(program().ctlWnd()),
              (QStringList{QStringLiteral("a.mid"), QStringLiteral("c.mid"), QStringLiteral("b.rmi")}));
    dialogs.folder.clear();  // cancelled
    program().ctlWnd().testParts().FolderOpen->trigger();
    EXPECT_EQ(Captions(program().ctlWnd()).size(), 3);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FileMenuTest, DropsOnEitherWindowOpenFilesAndFolders) {
    program().Start("");
    const std::string a = WriteFile("a.mid", TinySong()), b = WriteFile("b.mid", TinySong());
    EXPECT_TRUE(Drop(&program().ctlWnd(), {b, a}));
    EXPECT_EQ(Captions(program().ctlWnd()), (QStringList{QStringLiteral("b.mid"), QStringLiteral("a.mid")}));
    EXPECT_EQ(program().player().state().currentFile, "b.mid");

    EXPECT_TRUE(Drop(&program().mainWnd(), {dir()}));
    EXPECT_EQ(Captions(program().ctlWnd()), (QStringList{QStringLiteral("a.mid"), QStringLiteral("b.mid")}));

    // The pages' controls take no drops of their own, so drops there reach the window.
    DocumentPage& page = program().documentPage();
    for (QWidget* w : std::initializer_list<QWidget*>{page.DocMain, page.DocMain->viewport(), page.RelateURL,
                                                      page.RelateURL->viewport(), page.DocFileName})
        EXPECT_FALSE(w->acceptDrops()) << w->metaObject()->className();
    EXPECT_TRUE(program().mainWnd().acceptDrops());
    EXPECT_TRUE(program().ctlWnd().acceptDrops());

    // Something other than files is not taken.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&program().mainWnd(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(FileMenuTest, SeveralCommandLinePathsMakeAListAndAMissingOneSaysSo) {
    const std::string a = WriteFile("a.mid", TinySong());
    program().Start(std::vector<std::string>{a, dir() + "/gone.mid", "\"" + a + "\""});
    EXPECT_EQ(Captions(program().ctlWnd()), (QStringList{QStringLiteral("a.mid"), QStringLiteral("a.mid")}));
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"gone.mid\nファイルが見つかりません"}));
    EXPECT_EQ(program().player().state().currentFile, "a.mid");
}

TEST_F(FileMenuTest, SavingWritesTheListAndAnEmptyListSaysSo) {
    program().Start("");
    program().ctlWnd().testParts().ListSave->trigger();
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"ファイルがありません"}));
    EXPECT_EQ(dialogs.opens, 0);
    messages.shown.clear();

    const std::string a = WriteFile("a.mid", TinySong());
    program().OpenPaths({a});
    dialogs.saveName = QString::fromStdString(dir() + "/list.mlt");
    program().ctlWnd().testParts().ListSave->trigger();
    EXPECT_FALSE(dialogs.lzhOffered) << "no LZH packing here";
    std::ifstream in(dir() + "/list.mlt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "[MIDIList]\r\n" + a + "\r\n");

    dialogs.saveName = QString::fromStdString(dir() + "/list.txt");  // neither type: nothing saved
    program().ctlWnd().testParts().ListSave->trigger();
    EXPECT_FALSE(std::filesystem::exists(dir() + "/list.txt"));
    dialogs.saveName = QString::fromStdString(dir() + "/no/such/folder/list.mlt");
    program().ctlWnd().testParts().ListSave->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].rfind("リストファイルが保存できません\n" + dir() + "/no/such/folder/list.mlt", 0), 0u);
}

TEST_F(FileMenuTest, TheDocumentPageShowsTheSongsNotesAndOpensOnlyWebAddresses) {
    const std::string notes = "曲について\r\nhttp://www.example.jp/midi/\r\n";
    WriteFile("song.txt", std::vector<uint8_t>(notes.begin(), notes.end()));
    program().Start(WriteFile("song.mid", TinySong()));
    DocumentPage& page = program().documentPage();
    EXPECT_EQ(page.DocFileName->text().toStdString(), dir() + "/song.txt");
    EXPECT_EQ(page.DocMain->toPlainText(), QStringLiteral("曲について\nhttp://www.example.jp/midi/\n"));
    ASSERT_EQ(page.RelateURL->count(), 1);
    EXPECT_EQ(page.Label3->text(), QStringLiteral("関連ＵＲＬ （ダブルクリックでジャンプします）"));

    page.relateUrlDoubleClicked();  // nothing selected: nothing opens
    EXPECT_TRUE(openedAddresses.empty());
    page.RelateURL->setCurrentRow(0);
    page.relateUrlDoubleClicked();
    EXPECT_EQ(openedAddresses, (std::vector<std::string>{"http://www.example.jp/midi/"}));

    program().PlayPath(WriteFile("other.mid", TinySong()));
    EXPECT_TRUE(page.DocFileName->text().isEmpty());
    EXPECT_TRUE(page.DocMain->toPlainText().isEmpty());
    EXPECT_EQ(page.RelateURL->count(), 0);
}

// The file loader, with something that happens while a song is being read
// (as a drop or a second start's hand-over may, while the start lets window
// events run).
class LoaderWithHook final : public SongLoader {
public:
    explicit LoaderWithHook(MessageSink& m) : inner_(MakeFileSongLoader(m)) {}
    std::unique_ptr<Song> LoadSong(const std::string& path, const std::string& fileName, std::string& formatText,
                                   SongView& view) override {
        if (hook) std::exchange(hook, nullptr)();
        return inner_->LoadSong(path, fileName, formatText, view);
    }
    std::string UnwrapRmi(const std::string& path, std::string& formatText) override {
        return inner_->UnwrapRmi(path, formatText);
    }
    std::function<void()> hook;

private:
    std::unique_ptr<SongLoader> inner_;
};

TEST_F(FileMenuTest, AnOpeningThatArrivesWhileASongStartsWaitsForThatStart) {
    auto own = std::make_unique<LoaderWithHook>(messages);
    LoaderWithHook& hooked = *own;
    loader = std::move(own);
    program().Start("");
    const std::string a = WriteFile("a.mid", TinySong()), b = WriteFile("b.mid", TinySong());
    std::vector<std::string> whileLoading;
    hooked.hook = [&] {
        program().OpenPaths({b});
        for (QAction* item : program().ctlWnd().testParts().FileList) whileLoading.push_back(item->text().toStdString());
    };
    program().OpenPaths({a});
    EXPECT_EQ(whileLoading, (std::vector<std::string>{"a.mid"})) << "nothing was opened inside the start";
    EXPECT_EQ(program().player().state().currentFile, "a.mid");
    QCoreApplication::processEvents();
    EXPECT_EQ(Captions(program().ctlWnd()), QStringList{QStringLiteral("b.mid")});
    EXPECT_EQ(program().player().state().currentFile, "b.mid");
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace velmora::test
