/*
 * Checks how the text that lies beside a song is found, read and shown. A table of lines fixes
 * which web addresses are taken out of a text; further tests fix which schemes may be opened,
 * which file belongs to a song, and how line ends and encoding come out in one form. The last test
 * runs the whole path, from a song's path through DocumentShower to a view that records what it
 * was given.
 */
#include "playlist/Documents.h"

#include "tests/song/TempFolder.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

struct AddressCase {
    const char* name;
    const char* line;
    std::vector<std::string> addresses;
};
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name << ": " << c.line; }

class AddressCases : public ::testing::TestWithParam<AddressCase> {};
TEST_P(AddressCases, EveryAddressOfTheLine) {
    EXPECT_EQ(WebAddressesOf(GetParam().line), GetParam().addresses);
}
INSTANTIATE_TEST_SUITE_P(
    Documents, AddressCases,
    ::testing::Values(
        AddressCase{"Plain", "see http://www.example.jp/midi/ for more", {"http://www.example.jp/midi/"}},
        AddressCase{"UnderscoreKept", "http://example.com/my_song_page.html", {"http://example.com/my_song_page.html"}},
        AddressCase{"QueryAndFragmentKept", "http://x.jp/cgi?id=3&n=a%20b#top", {"http://x.jp/cgi?id=3&n=a%20b#top"}},
        AddressCase{"SubDelimitersKept", "http://x.jp/a;b,c!$'()*+[1]@u", {"http://x.jp/a;b,c!$'()*+[1]@u"}},
        AddressCase{"EveryAddress", "http://a.jp/ http://b.jp/", {"http://a.jp/", "http://b.jp/"}},
        AddressCase{"BothSchemesInLineOrder", "https://a.jp/ and http://b.jp/", {"https://a.jp/", "http://b.jp/"}},
        AddressCase{"OneCharacterAfterGivesNone", "end http://x", {}},
        AddressCase{"LastOneTooShort", "http://a.jp/ http://x", {"http://a.jp/"}},
        AddressCase{"TwoCharactersAfter", "http://ab", {"http://ab"}},
        AddressCase{"SchemeAloneWhenTheNextIsNotAllowed", "http://\"ab", {"http://"}},
        AddressCase{"Https", "https://x.jp/~me/", {"https://x.jp/~me/"}},
        AddressCase{"NonAsciiEnds", "http://x.jp/曲", {"http://x.jp/"}},
        AddressCase{"QuotesAndBracketsEnd", "<a href=\"http://a.jp/x\"><http://b.jp/>", {"http://a.jp/x", "http://b.jp/"}},
        AddressCase{"NoAddress", "mailto:me@example.jp", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Documents, OnlyWebAddressesAreOpened) {
    EXPECT_TRUE(IsOpenableAddress("http://x.jp/"));
    EXPECT_TRUE(IsOpenableAddress("https://x.jp/"));
    EXPECT_FALSE(IsOpenableAddress("file:///etc/passwd"));
    EXPECT_FALSE(IsOpenableAddress("javascript:alert(1)"));
}

TEST(Documents, TxtBeforeDocAndTheRecomposerSongsToo) {
    TempFolder dir;
    dir.write("song.mid", {'x'});
    dir.write("song.txt", {'t'});
    dir.write("song.doc", {'d'});
    // song has both files, which shows that .txt wins; tune has a .doc alone, which shows the
    // fallback. The songs tune.rcp and song.midi are never written, so a song need not exist for
    // its document to be found.
    dir.write("tune.doc", {'d'});
    EXPECT_EQ(DocumentPathFor((dir.path() / "song.mid").string()), (dir.path() / "song.txt").string());
    EXPECT_EQ(DocumentPathFor((dir.path() / "tune.rcp").string()), (dir.path() / "tune.doc").string());
    EXPECT_EQ(DocumentPathFor((dir.path() / "none.mid").string()), "");
    // The name less its whole extension, however long.
    EXPECT_EQ(DocumentPathFor((dir.path() / "song.midi").string()), (dir.path() / "song.txt").string());
    // odd.txt exists, but as a folder, so a bare test for existence would return it.
    std::filesystem::create_directory(dir.path() / "odd.txt");
    EXPECT_EQ(DocumentPathFor((dir.path() / "odd.mid").string()), "") << "a folder is no document";
}

TEST(Documents, LinesEndAtCrLfOrALoneCrAndEveryLineEndsInCrLf) {
    // The input mixes CR LF, a lone CR after b and a lone LF after the second address, and d has
    // no line end at all. Each line comes out with CR LF, the last one included.
    const SongDocument doc = ReadDocument("a http://x.jp/\r\nb\rc http://x.jp/\nd");
    EXPECT_EQ(doc.text, "a http://x.jp/\r\nb\r\nc http://x.jp/\r\nd\r\n");
    EXPECT_EQ(doc.urls, (std::vector<std::string>{"http://x.jp/", "http://x.jp/"})) << "duplicates stay";
    // Empty input has no line, so no CR LF is added, unlike for the unfinished d above.
    EXPECT_EQ(ReadDocument("").text, "");
    EXPECT_EQ(ReadDocument("\x8B\xC8\r\n").text, "曲\r\n") << "Shift-JIS is read as such";
}

// Keeps the last document and counts the calls, so a page that was given an empty document can be
// told from one that was not touched.
struct PageRecorder final : DocumentView {
    void showDocument(const SongDocument& d) override {
        doc = d;
        ++shows;
    }
    SongDocument doc;
    int shows = 0;
};

TEST(Documents, ShowDocumentsFillsThePageAndASongWithoutEmptiesIt) {
    TempFolder dir;
    const std::string notes = "曲の説明\r\nhttp://www.example.jp/\r\n";
    dir.write("song.txt", std::vector<uint8_t>(notes.begin(), notes.end()));
    PageRecorder page;
    DocumentShower shower(&page);
    shower.ShowDocuments((dir.path() / "song.mid").string());
    EXPECT_EQ(page.doc.path, (dir.path() / "song.txt").string());
    EXPECT_EQ(page.doc.text, notes);
    EXPECT_EQ(page.doc.urls, (std::vector<std::string>{"http://www.example.jp/"}));
    // No document lies beside other.mid. The view must still be called, for the second time, with
    // an empty document, or the text of the song before would stay on the page.
    shower.ShowDocuments((dir.path() / "other.mid").string());
    EXPECT_EQ(page.shows, 2);
    EXPECT_TRUE(page.doc.path.empty());
    EXPECT_TRUE(page.doc.text.empty());
    EXPECT_TRUE(page.doc.urls.empty());
}

}  // namespace
}  // namespace velmora::test
