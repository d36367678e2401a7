/*
 * Checks the reading and writing of list files, from header and block lines to what remains on
 * disk when a save fails or is killed. The reading tests pass text to ParseListFile, or a file to
 * ReadListFile with a recorder for its messages. The writing tests save into a temporary folder
 * and look at the bytes, the mode and the number of files there, since a save must leave either
 * the old list or the whole new one. A umask function of the test program counts its calls, which
 * shows whether a save touched the mask.
 */
#include "playlist/ListFile.h"

#include "playlist/EntryPath.h"
#include "tests/playlist/PrintEntry.h"
#include "tests/song/TempFolder.h"
#include "tests/support/KilledWriter.h"

#include <gtest/gtest.h>

#include <atomic>

#include <dlfcn.h>
#include <sys/stat.h>

// Every change of the process's file mode mask in this test program passes
// here on its way to the C library, so a test can see whether an operation
// touched the mask at all, however briefly.
namespace {
// Atomic because any thread may call umask. Tests compare two readings and expect no fixed number,
// since other code may have called it before.
std::atomic<int> gUmaskCalls{0};
}  // namespace

extern "C" mode_t umask(mode_t mask) {
    using Real = mode_t (*)(mode_t);
    // RTLD_NEXT finds the umask that comes after this one in the search order. An ordinary lookup
    // could return this function again, which would then call itself without end.
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "umask"));
    ++gUmaskCalls;
    return real(mask);
}

namespace velmora::test {
namespace {

struct MessageRecorder final : MessageSink {
    void showError(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

// The bytes are viewed, not copied, so the text must live until the call returns. The second
// argument is the folder that APP HERE stands for.
std::optional<std::vector<PlayListEntry>> Parse(const std::string& text, const std::string& here = "/lists") {
    return ParseListFile(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), here);
}

// A rejected file and an empty list both give no lines here, so a test must check has_value first
// to tell them apart.
std::vector<std::string> Lines(const std::optional<std::vector<PlayListEntry>>& entries) {
    std::vector<std::string> out;
    if (entries)
        for (const PlayListEntry& e : *entries) out.push_back(EntryLineOf(e));
    return out;
}

struct ListCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;  // the entries as list lines
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ListReaderCases : public ::testing::TestWithParam<ListCase> {};
TEST_P(ListReaderCases, Reads) {
    const auto entries = Parse(GetParam().text);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(Lines(entries), GetParam().lines);
}

using namespace std::string_literals;
// APP opens a block whose folder is put before each following line, a second APP replaces that
// folder, and END APP closes the block. Outside a block a bare a.mid has no folder and gives no
// entry. The start is known by its three letters alone: appassionata.mid loses four characters,
// the word and the one after it, and ssionata.mid becomes the folder. In the Shift-JIS row,
// splitting at raw 0x5C bytes would cut ソ in two.
INSTANTIATE_TEST_SUITE_P(
    ListFiles, ListReaderCases,
    ::testing::Values(
        ListCase{"OwnHeaderAnyCase", "[midilist]\r\n/m/a.mid\r\n/m/b.rmi\r\n", {"/m/a.mid", "/m/b.rmi"}},
        ListCase{"OtherPlayersHeader", "MultiListFile Copyright(C)Studio Dolphin\r\n/m/a.mid\r\n", {"/m/a.mid"}},
        ListCase{"WindowsPaths", "[MIDIList]\r\nD:\\songs\\a.mid\r\n", {"D:/songs/a.mid"}},
        ListCase{"ThroughAnArchive", "[MIDIList]\r\nD:\\songs\\pack.lzh\\tune.mid\r\n", {"D:/songs/pack.lzh/tune.mid"}},
        ListCase{"HereBlock", "[MIDIList]\r\nAPP HERE\r\na.mid\r\nsub\\b.mid\r\nEND APP\r\n/x/c.mid\r\n",
                 {"/lists/a.mid", "/lists/sub/b.mid", "/x/c.mid"}},
        ListCase{"FolderBlockAnyCase", "[MIDIList]\r\n app /m/songs \r\n a.mid\r\nend app\r\n", {"/m/songs/a.mid"}},
        ListCase{"SecondBlockReplacesTheFolder", "[MIDIList]\r\nAPP /a\r\nAPP /b\r\nx.mid\r\n", {"/b/x.mid"}},
        ListCase{"AnAppWordIsABlockStart", "[MIDIList]\r\nappassionata.mid\r\nx.mid\r\n", {"ssionata.mid/x.mid"}},
        ListCase{"Comments", "[MIDIList]\r\n  // a comment\r\n/m/a.mid\r\n//\r\n//last\r\n", {"/m/a.mid"}},
        ListCase{"LoneCrAndLf", "[MIDIList]\r/m/a.mid\r/m/b.mid\n/m/c.mid", {"/m/a.mid", "/m/b.mid", "/m/c.mid"}},
        ListCase{"LinesNamingNoSongGiveNoEntry", "[MIDIList]\r\n\r\na.mid\r\n   \r\n/m/a.mid\r\n", {"/m/a.mid"}},
        ListCase{"ShiftJisNames",
                 "[MIDIList]\r\nC:\\\x83\x5C\x83\x93\x83\x4F\\\x8B\xC8.mid\r\n"s,  // C:\ソング\曲.mid; 0x5C is a trail byte
                 {"C:/ソング/曲.mid"}},
        ListCase{"Utf8Names", "[MIDIList]\r\n/m/ソング/曲.mid\r\n", {"/m/ソング/曲.mid"}},
        ListCase{"HeaderOnly", "[MIDIList]", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The header must be the whole first line, so a blank on either side or an empty line before it is
// enough to refuse the file. Refusal gives no value, unlike a header without songs, which gives an
// empty list.
TEST(ListReader, RejectsOtherHeaders) {
    for (const std::string& text : {" [MIDIList]\r\n/m/a.mid\r\n"s, ""s, "/m/a.mid\r\n"s, "[MIDIList] \r\n"s, "\r\n[MIDIList]\r\n"s})
        EXPECT_FALSE(Parse(text).has_value()) << text;
}

TEST(ListReader, ARejectedFileSaysWhichAndGivesNothing) {
    TempFolder dir;
    const std::string bad = dir.write("bad.mlt", {' ', '[', 'M', 'I', 'D', 'I', 'L', 'i', 's', 't', ']'}).string();
    MessageRecorder messages;
    EXPECT_TRUE(ReadListFile(bad, messages).empty());
    EXPECT_EQ(messages.shown, (std::vector<std::string>{bad + "\r\nこのリストファイルは解析不能です"}));
    messages.shown.clear();
    // A missing file must also give exactly one message, but its wording is left open here.
    EXPECT_TRUE(ReadListFile((dir.path() / "gone.mlt").string(), messages).empty());
    EXPECT_EQ(messages.shown.size(), 1u);
    // Something else under a list's name is refused by its first bytes.
    std::vector<uint8_t> song = {'M', 'T', 'h', 'd'};
    song.resize(1 << 20);
    const std::string other = dir.write("song.mlt", song).string();
    messages.shown.clear();
    EXPECT_TRUE(ReadListFile(other, messages).empty());
    EXPECT_EQ(messages.shown, (std::vector<std::string>{other + "\r\nこのリストファイルは解析不能です"}));
    // A header in lower case that ends in a lone LF must pass too, so the look at the first bytes
    // may not be stricter than the parser.
    const std::string lower = dir.write("lower.mlt", {'[', 'm', 'i', 'd', 'i', 'l', 'i', 's', 't', ']', '\n', '/', 'a', '.', 'm', 'i', 'd'}).string();
    EXPECT_EQ(ReadListFile(lower, messages).size(), 1u);
}

TEST(ListWriter, WritesOurHeaderAndOneCrLfLinePerEntryAndReadsBack) {
    TempFolder dir;
    const std::vector<PlayListEntry> entries = {
        {"a.mid", "/", ""}, {"tune.mid", "/songs", "pack.lzh"}, {"曲.mid", "/m/ソング", ""}};
    const std::string path = (dir.path() / "list.mlt").string();
    // WriteListFile returns its error, so an empty optional means that the list was saved.
    ASSERT_FALSE(WriteListFile(path, entries).has_value());
    const std::vector<uint8_t> bytes = ReadAll(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "[MIDIList]\r\n/a.mid\r\n/songs/pack.lzh/tune.mid\r\n/m/ソング/曲.mid\r\n");
    MessageRecorder messages;
    EXPECT_EQ(ReadListFile(path, messages), entries);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left";
}

// Other threads create files meanwhile (the work folder, the settings):
// the mask is read, never set to read it, and the list gets the mode every
// new file of the user gets.
TEST(ListWriter, TheSavedListHasTheUsersModeAndTheMaskIsNeverChanged) {
    TempFolder dir;
    // Under the mask 027 a file asked for with 0666 gets 0640, the value expected below. This call
    // goes through the counter as well, so the count is read after it.
    const mode_t before = ::umask(027);
    const int calls = gUmaskCalls.load();
    const std::string path = (dir.path() / "list.mlt").string();
    ASSERT_FALSE(WriteListFile(path, {{PlayListEntry{"a.mid", "/m", ""}}}).has_value());
    EXPECT_EQ(gUmaskCalls.load(), calls);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ::umask(before);
}

// A song whose name on disk is CP932 bytes is saved by its bytes and found
// by them again; a list in CP932 naming a song whose name on disk is UTF-8
// still reads as CP932.
TEST(ListWriter, ANameOnDiskThatIsNotUtf8ReadsBackByItsBytes) {
    TempFolder dir;
    const std::string raw = "\x95\x5C\x83\x65.mid";  // 表テ.mid, with a trail byte that is "\\"
    dir.write(raw, {'x'});
    dir.write("曲.mid", {'x'});
    const std::string folder = dir.path().string();
    const std::string path = (dir.path() / "list.mlt").string();
    // The first name is on disk and must come back as its raw bytes. The second is not, so it
    // comes back decoded: 83 65 83 58 is テス.
    ASSERT_FALSE(WriteListFile(path, {{PlayListEntry{raw, folder, ""}, PlayListEntry{"gone \x83\x65\x83\x58.mid", folder, ""}}})
                     .has_value());
    MessageRecorder messages;
    EXPECT_EQ(ReadListFile(path, messages),
              (std::vector<PlayListEntry>{{raw, folder, ""}, {"gone テス.mid", folder, ""}}));
    // The file on disk has a UTF-8 name and none there has the bytes 8B C8, so this name must be
    // decoded to 曲 and not kept raw.
    const std::string text = "[MIDIList]\r\n" + folder + "\\\x8B\xC8.mid\r\n";
    const std::string cp932 = dir.write("cp932.mlt", std::vector<uint8_t>(text.begin(), text.end())).string();
    EXPECT_EQ(ReadListFile(cp932, messages), (std::vector<PlayListEntry>{{"曲.mid", folder, ""}}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST(ListWriter, ANameThatCannotBeReplacedLeavesNoHalfFile) {
    TempFolder dir;
    // A file cannot be renamed over a folder, so this save fails although the folder around it can
    // be written to. The single entry counted below is the folder list.mlt itself.
    std::filesystem::create_directories(dir.path() / "list.mlt" / "inside");
    EXPECT_TRUE(WriteListFile((dir.path() / "list.mlt").string(), {{PlayListEntry{"a.mid", "/m", ""}}}).has_value());
    // The parent folder is missing. The save must fail and not create it, which the count below
    // shows as well.
    EXPECT_TRUE(WriteListFile((dir.path() / "no" / "list.mlt").string(), {{PlayListEntry{"a.mid", "/m", ""}}}).has_value());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "list.mlt" / "inside"));
}

TEST(ListWriter, AKilledWriteLeavesTheOldFileAndNothingElse) {
    TempFolder dir;
    const std::string path = (dir.path() / "list.mlt").string();
    ASSERT_FALSE(WriteListFile(path, {{PlayListEntry{"a.mid", "/m", ""}}}).has_value());
    // A line takes 41 bytes with its CR LF, so 200 entries and the 12 bytes of the header make
    // 8212, far more than the 1024 passed below.
    const std::vector<PlayListEntry> many(200, PlayListEntry{"a-song-of-a-long-name.mid", "/music/folder", ""});
    ASSERT_TRUE(KilledWhileWriting(1024, [&] { WriteListFile(path, many); }));
    const std::vector<uint8_t> bytes = ReadAll(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "[MIDIList]\r\n/m/a.mid\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "a half file was left";
}

TEST(ListWriter, APartFileOfAKilledSaveGoesAtTheNextSaveOfThatList) {
    TempFolder dir;
    const pid_t child = ::fork();
    // _exit ends the child at once, without running exit handlers or flushing stream buffers it
    // shares in copy with the test program.
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // a process that is gone
    // The name carries the number of the process that wrote it. As that process has ended, the
    // file counts as a leftover and the next save may delete it.
    const std::string part = "list.mlt.part-" + std::to_string(child) + "-0";
    dir.write(part, {'h', 'a', 'l', 'f'});
    // Left by the same process but for another list, so it must stay: a save tidies up for its own
    // list alone.
    dir.write("other.mlt.part-" + std::to_string(child) + "-0", {'x'});
    ASSERT_FALSE(WriteListFile((dir.path() / "list.mlt").string(), {{PlayListEntry{"a.mid", "/m", ""}}}).has_value());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / part));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / ("other.mlt.part-" + std::to_string(child) + "-0")));
}

TEST(ListWriter, AFailedWriteLeavesTheOldFileAndNoHalfFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    TempFolder dir;
    const std::filesystem::path locked = dir.path() / "locked";
    std::filesystem::create_directory(locked);
    const std::string path = (locked / "list.mlt").string();
    // Saved before the folder is locked, so that there is an old list to keep.
    ASSERT_FALSE(WriteListFile(path, {{PlayListEntry{"a.mid", "/m", ""}}}).has_value());
    ::chmod(locked.c_str(), 0500);
    // With mode 0500 the folder can be read and entered, but nothing can be created or renamed in
    // it. The old list itself can still be written, so a save that wrote straight into it would
    // succeed and fail this check.
    EXPECT_TRUE(WriteListFile(path, {{PlayListEntry{"b.mid", "/m", ""}}}).has_value());
    ::chmod(locked.c_str(), 0700);
    const std::vector<uint8_t> bytes = ReadAll(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "[MIDIList]\r\n/m/a.mid\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(locked), {}), 1);
}

}  // namespace
}  // namespace velmora::test
