/*
 * Fixes the rules by which a text becomes a playlist entry and an entry becomes a path again.
 * Blanks and quotes come off first, a path is split into file name, folder and archive, and the
 * parts can be joined back. An entry lists its parts in that order, with an empty archive for a
 * plain file, while the joined line puts the archive between folder and name. The last test cuts
 * up a list of paths separated by zero bytes.
 */
#include "playlist/EntryPath.h"

#include <gtest/gtest.h>

#include "tests/playlist/PrintEntry.h"

namespace velmora::test {
namespace {

struct TextCase {
    const char* name;
    const char* in;
    const char* out;
};
// The quotes make blanks at either end of the input visible in a failure message.
void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.in << '"'; }

class UnquoteCases : public ::testing::TestWithParam<TextCase> {};
TEST_P(UnquoteCases, TrimsThenDropsOneQuoteAtEachEnd) { EXPECT_EQ(Unquote(GetParam().in), GetParam().out); }
// Blanks are trimmed once, before the quotes go, so blanks that stood inside the quotes stay. A
// lone quote leaves an empty text, from which no second quote may be taken.
INSTANTIATE_TEST_SUITE_P(Paths, UnquoteCases,
                         ::testing::Values(TextCase{"Plain", "/m/a.mid", "/m/a.mid"},
                                           TextCase{"Quoted", "\"/m/a b.mid\"", "/m/a b.mid"},
                                           TextCase{"BlanksAroundQuotes", "  \"/m/a.mid\"  ", "/m/a.mid"},
                                           TextCase{"TabAndLineEnd", "\t/m/a.mid \r\n", "/m/a.mid"},
                                           TextCase{"OpeningQuoteOnly", "\"/m/a.mid", "/m/a.mid"},
                                           TextCase{"ClosingQuoteOnly", "/m/a.mid\"", "/m/a.mid"},
                                           TextCase{"OneQuoteOfTwoAtEachEnd", "\"\"x\"\"", "\"x\""},
                                           TextCase{"LoneQuote", "\"", ""}, TextCase{"Empty", "", ""},
                                           TextCase{"BlanksInsideQuotesKept", " \" /m/a.mid \" ", " /m/a.mid "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EntryPath, FileNameAndFolder) {
    EXPECT_EQ(FileNameOf("/m/sub/a.mid"), "a.mid");
    EXPECT_EQ(FolderOf("/m/sub/a.mid"), "/m/sub");
    EXPECT_EQ(FileNameOf("a.mid"), "a.mid");
    EXPECT_EQ(FolderOf("a.mid"), "") << "a bare name has no folder";
    // A file in the root folder keeps "/" as its folder, so its path comes back whole.
    EXPECT_EQ(FolderOf("/a.mid"), "/");
    // Joining to "/" must not add a second slash, and joining to an empty folder must add none, or
    // a bare name would turn into a path in the root folder.
    EXPECT_EQ(JoinPath(FolderOf("/a.mid"), "a.mid"), "/a.mid");
    EXPECT_EQ(JoinPath("", "a.mid"), "a.mid");
    // For a song in an archive this is the archive itself, the file that lies on disk; the list
    // line below adds the name of the song inside it.
    EXPECT_EQ(EntryPathOf(PlayListEntry{"t.mid", "/songs", "pack.lzh"}), "/songs/pack.lzh");
    EXPECT_EQ(EntryLineOf(PlayListEntry{"t.mid", "/songs", "pack.lzh"}), "/songs/pack.lzh/t.mid");
    EXPECT_EQ(EntryLineOf(PlayListEntry{"a.mid", "/", ""}), "/a.mid");
}

struct SplitCase {
    const char* name;
    const char* text;
    PlayListEntry entry;
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitEntryPathCases : public ::testing::TestWithParam<SplitCase> {};
TEST_P(SplitEntryPathCases, Splits) { EXPECT_EQ(SplitEntryPath(GetParam().text), GetParam().entry); }
// Only the piece right before the file name can be an archive, known by its ending:
// /x.lzh/sub/y.mid is a plain file in the folder /x.lzh/sub. In x.lzh/y.mid the archive has no
// folder before it, so both parts stay empty and the name alone is kept. A text without any slash
// loses even the name.
INSTANTIATE_TEST_SUITE_P(
    Paths, SplitEntryPathCases,
    ::testing::Values(SplitCase{"PlainFile", "/m/a.mid", {"a.mid", "/m", ""}},
                      SplitCase{"ThroughAnArchive", "/songs/pack.lzh/tune.mid", {"tune.mid", "/songs", "pack.lzh"}},
                      SplitCase{"ArchiveTypeInAnyCase", "/songs/Pack.ZiP/tune.mid", {"tune.mid", "/songs", "Pack.ZiP"}},
                      SplitCase{"MemberInASubFolderIsNoArchive", "/x.lzh/sub/y.mid", {"y.mid", "/x.lzh/sub", ""}},
                      SplitCase{"ArchiveInTheRootFolder", "/x.lzh/y.mid", {"y.mid", "/", "x.lzh"}},
                      SplitCase{"ArchiveWithoutFolderGivesNeither", "x.lzh/y.mid", {"y.mid", "", ""}},
                      SplitCase{"NoSlashGivesAnEmptyEntry", "a.mid", {"", "", ""}},
                      SplitCase{"RootFile", "/a.mid", {"a.mid", "/", ""}},
                      SplitCase{"BlanksTrimmed", " /m /a.mid ", {"a.mid", "/m", ""}},
                      SplitCase{"DotLzhFolderNeedsTheDot", "/m/xlzh/a.mid", {"a.mid", "/m/xlzh", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EntryPath, PathListStopsAtTheFirstEmptyPiece) {
    using namespace std::string_literals;
    EXPECT_EQ(SplitPathList("/a.mid"), (std::vector<std::string>{"/a.mid"}));
    // The s suffix keeps the zero bytes, where a plain literal would end at the first. Two zeros
    // in a row make an empty piece, which ends the list before /c.mid.
    EXPECT_EQ(SplitPathList("/a.mid\0/b.mid\0\0/c.mid"s), (std::vector<std::string>{"/a.mid", "/b.mid"}));
    EXPECT_EQ(SplitPathList("/a.mid\0"s), (std::vector<std::string>{"/a.mid"}));
    EXPECT_TRUE(SplitPathList("").empty());
}

}  // namespace
}  // namespace velmora::test
