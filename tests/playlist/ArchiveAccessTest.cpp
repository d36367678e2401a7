// Archive access through the real plugins: the listing's order, extraction
// of a song with its companions into the work folder, the messages when a
// plugin file is missing, and the LZH packing.

#include "playlist/ArchiveAccess.h"
#include "playlist/NameLines.h"

#include "platform/WorkDir.h"
#include "plugins/ArchiverApi.h"
#include "song/FileType.h"
#include "tests/plugins/archiver/ArchiveMaker.h"
#include "tests/song/Recorders.h"
#include "tests/song/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace velmora {
namespace {

using test::TestMember;

// Gives each test a temporary folder with its own copies of both plugins, so that a test may
// delete or swap them, and redirects the work folder beneath it. SetUp makes only the plugin
// folder; the work folder is left for extraction to create.
class ArchiveAccessTest : public testing::Test {
protected:
    void SetUp() override {
        plugins_ = t_.path() / "plugins";
        work_ = t_.path() / "work";
        std::filesystem::create_directory(plugins_);
        std::filesystem::copy_file(VELMORA_UNLHA_PLUGIN, plugins_ / "unlha32.so");
        std::filesystem::copy_file(VELMORA_UNZIP_PLUGIN, plugins_ / "unzip32.so");
        SetWorkDirOverride(work_);
    }
    // The override outlives the fixture object, so it has to be taken back or later tests would
    // use a work folder that is gone.
    void TearDown() override { SetWorkDirOverride(std::nullopt); }

    // The extension in the name picks the packer: what ArchiveTypeOf() takes for LZH is packed as
    // LZH, any other name as ZIP.
    std::string archive(const std::string& name, const std::vector<TestMember>& members) const {
        const auto p = t_.path() / name;
        test::WriteFile(p, ArchiveTypeOf(name) == ArchiveType::Lzh ? test::MakeLzh(members) : test::MakeZip(members));
        return p.string();
    }
    // Also checks the folder and archive fields of each entry, so the path must lie directly in
    // the temporary folder.
    std::vector<std::string> listed(const std::string& path) {
        std::vector<std::string> names;
        for (const PlayListEntry& e : access_.ListArchiveSongs(path)) {
            EXPECT_EQ(e.folder, t_.path().string());
            EXPECT_EQ(e.archive, std::filesystem::path(path).filename().string());
            names.push_back(e.fileName);
        }
        return names;
    }
    // The work folder must exist, since directory_iterator throws otherwise. Subfolders are not
    // entered.
    std::set<std::string> workFiles() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(work_)) names.insert(e.path().filename().string());
        return names;
    }
    // Builds an entry from names alone, without a listing. It cannot tell two members of the same
    // name apart.
    PlayListEntry entry(const std::string& archiveName, const std::string& file) const {
        return {file, t_.path().string(), archiveName};
    }

    // The order of these members matters: access_ is built from t_ and messages_, so both must be
    // declared before it. Destruction runs backwards, so access_ goes before the folder that holds
    // its plugins.
    test::TempFolder t_;
    std::filesystem::path plugins_, work_;
    test::RecordingMessages messages_;
    // This is built before SetUp() copies the plugins, so the folder is still empty at this point
    // and the files have to be found when they are first needed.
    ArchiveAccess access_{messages_, PluginFolders{(t_.path() / "plugins").string(), ""}};
};

TEST_F(ArchiveAccessTest, ListsSongsByExtensionThenArchiveOrderByBaseName) {
    // Entries are grouped by extension, whatever its case, and keep archive order within a group:
    // b.mid, c.mid, e.Mid. g.g18 precedes f.r36 although it was packed later. The folder sub/ is
    // dropped from the name. x.txt is no song, and link.mid, which has a target instead of
    // content, is left out.
    const std::vector<TestMember> members = {
        {"b.mid", "b", ""}, {"a.rcp", "a", ""}, {"x.txt", "t", ""}, {"c.mid", "c", ""},
        {"D.RMI", "d", ""}, {"sub/e.Mid", "e", ""}, {"f.r36", "f", ""}, {"g.g18", "g", ""},
        {"h.midi", "h", ""}, {"link.mid", "", "/etc/passwd"},
    };
    const std::vector<std::string> expected = {"a.rcp", "b.mid", "c.mid", "e.Mid", "D.RMI", "g.g18", "f.r36", "h.midi"};
    EXPECT_EQ(listed(archive("songs.lzh", members)), expected);
    EXPECT_EQ(listed(archive("songs.ZIP", members)), expected);
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(ArchiveAccessTest, ListsWhatLhaPacked) {
    if (!test::LhaCanCreate(t_.path())) GTEST_SKIP() << "no lha that can create archives is installed";
    for (const char* name : {"c.mid", "b.mid", "a.rcp"}) test::WriteFile(t_.path() / name, test::Bytes(name));
    const std::string cmd = "cd '" + t_.path().string() + "' && lha a byLha.lzh c.mid b.mid a.rcp >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // c.mid before b.mid shows archive order within the extension; sorting by name would swap
    // them.
    EXPECT_EQ(listed((t_.path() / "byLha.lzh").string()), (std::vector<std::string>{"a.rcp", "c.mid", "b.mid"}));
}

TEST_F(ArchiveAccessTest, ShiftJisNamesAreListedAndExtractedAsUtf8) {
    // "曲" and "表" (its second byte is a backslash) in CP932.
    const std::string path = archive("jp.lzh", {{"\x8B\xC8\x95\x5C.mid", "song", ""}, {"\x8B\xC8\x95\x5C.txt", "doc", ""}});
    // Taken as a path separator, the byte 5C inside the second character would cut the name in
    // two, so names have to be decoded before they are split.
    ASSERT_EQ(listed(path), std::vector<std::string>{"曲表.mid"});
    const std::string song = access_.ExtractEntry(entry("jp.lzh", "曲表.mid"));
    EXPECT_EQ(song, (work_ / "曲表.mid").string());
    EXPECT_EQ(test::ReadAll(work_ / "曲表.mid"), test::Bytes("song"));
    EXPECT_EQ(test::ReadAll(work_ / "曲表.txt"), test::Bytes("doc"));

    // ZIP archives from Japanese systems store CP932 without the UTF-8 flag;
    // the names are put in after writing, as no writer here makes them.
    std::vector<uint8_t> zip = test::MakeZip({{"QQQQ.mid", "zsong", ""}, {"曲.mid", "utf8", ""}});
    // Both names are eight bytes long, so overwriting leaves every length and offset in the ZIP
    // valid. The loop replaces all occurrences, as a ZIP holds a name in the local header and
    // again in the central directory. The second member keeps its UTF-8 name, so the encoding is
    // decided per name, not per archive.
    const std::string placeholder = "QQQQ.mid", sjis = "\x8B\xC8\x95\x5C.mid";
    for (auto at = std::search(zip.begin(), zip.end(), placeholder.begin(), placeholder.end()); at != zip.end();
         at = std::search(at, zip.end(), placeholder.begin(), placeholder.end()))
        at = std::copy(sjis.begin(), sjis.end(), at);
    test::WriteFile(t_.path() / "jp.zip", zip);
    EXPECT_EQ(listed((t_.path() / "jp.zip").string()), (std::vector<std::string>{"曲表.mid", "曲.mid"}));
    access_.ExtractEntry(entry("jp.zip", "曲表.mid"));
    EXPECT_EQ(test::ReadAll(work_ / "曲表.mid"), test::Bytes("zsong"));
}

TEST_F(ArchiveAccessTest, OldDosArchivesWithShiftJisFolderNamesWork) {
    // "曲\表.MID" and "曲\表.TXT": a folder, then a name whose second byte is "\".
    std::vector<uint8_t> lzh = test::Level1Member("\x8B\xC8\\\x95\x5C.MID", "old song");
    const std::vector<uint8_t> doc = test::Level1Member("\x8B\xC8\\\x95\x5C.TXT", "old doc");
    lzh.insert(lzh.end(), doc.begin(), doc.end());
    // A zero byte where the next header would begin ends an LZH archive.
    lzh.push_back(0);
    test::WriteFile(t_.path() / "old.lzh", lzh);
    ASSERT_EQ(listed((t_.path() / "old.lzh").string()), std::vector<std::string>{"表.MID"});
    EXPECT_EQ(access_.ExtractEntry(entry("old.lzh", "表.MID")), (work_ / "表.MID").string());
    EXPECT_EQ(test::ReadAll(work_ / "表.MID"), test::Bytes("old song"));
    // The document is written under the name the document page looks for.
    EXPECT_EQ(test::ReadAll(work_ / "表.txt"), test::Bytes("old doc"));
}

TEST_F(ArchiveAccessTest, ExtractsTheSongWithItsCompanionsOnly) {
    const std::vector<TestMember> members = {
        {"sub/song.mid", "SONG", ""}, {"song.txt", "T", ""}, {"SONG.DOC", "D", ""}, {"song.sry", "S", ""},
        {"song.wrd", "W", ""}, {"pics/a.png", "P1", ""}, {"B.PNG", "P2", ""}, {"bg.mag", "M", ""},
        {"other.txt", "O", ""}, {"other.mid", "X", ""},
    };
    for (const char* name : {"pack.lzh", "pack.zip"}) {
        // Starts each archive type with no work folder, so files from the LZH round cannot satisfy
        // the checks of the ZIP round.
        std::filesystem::remove_all(work_);
        archive(name, members);
        const std::string song = access_.ExtractEntry(entry(name, "song.mid"));
        EXPECT_EQ(song, (work_ / "song.mid").string());
        // Documents come along when their base name matches the song's, whatever the case or
        // folder, and take the song's base name and a lower-case extension: SONG.DOC becomes
        // song.doc. Pictures come along under any name and keep their own spelling, as B.PNG does.
        EXPECT_EQ(workFiles(), (std::set<std::string>{"song.mid", "song.txt", "song.doc", "song.sry", "song.wrd",
                                                      "a.png", "B.PNG", "bg.mag"}))
            << name;
        EXPECT_EQ(test::ReadAll(work_ / "song.doc"), test::Bytes("D"));
        for (const std::string& f : workFiles()) {
            struct stat st {};
            ASSERT_EQ(::stat((work_ / f).c_str(), &st), 0);
            // Extracted files are readable and writable by their owner alone.
            EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
        }
    }
    EXPECT_TRUE(messages_.shown.empty());
}

// Members sharing a name each play their own, with their own documents: by
// case, by folder, and twice the same name from a tool that could not encode
// it ("???" also reads as a wildcard).
struct SharedNames {
    const char* name;
    const char* archive;
    std::vector<TestMember> members;
    std::vector<std::pair<std::string, std::string>> played;  // song bytes, document bytes ("" none)
};
void PrintTo(const SharedNames& c, std::ostream* os) { *os << c.name; }

class SharedNameMembers : public ArchiveAccessTest, public testing::WithParamInterface<SharedNames> {};

TEST_P(SharedNameMembers, EachEntryPlaysItsOwnMemberWithItsOwnDocument) {
    const SharedNames& c = GetParam();
    archive(c.archive, c.members);
    // The entries must come from the listing. Two of them can agree in name, folder and archive,
    // so one made by entry() could not say which member is meant.
    const std::vector<PlayListEntry> entries = access_.ListArchiveSongs((t_.path() / c.archive).string());
    ASSERT_EQ(entries.size(), c.played.size());
    for (size_t k = 0; k < entries.size(); ++k) {
        // Each play into a folder of its own, as the play request does.
        const std::filesystem::path into = t_.path() / ("play" + std::to_string(k));
        std::filesystem::create_directory(into);
        const std::string song = access_.ExtractEntry(entries[k], into.string());
        ASSERT_EQ(song, (into / entries[k].fileName).string()) << k;
        EXPECT_EQ(test::ReadAll(song), test::Bytes(c.played[k].first)) << k;
        // CompanionBaseOf() keeps the dot, so only the letters of the extension are added.
        const std::string doc = (into / (CompanionBaseOf(entries[k].fileName) + "txt")).string();
        EXPECT_EQ(test::ReadAll(doc), test::Bytes(c.played[k].second)) << k;
    }
    EXPECT_TRUE(messages_.shown.empty());
}

// Names are matched without regard to case, so DUP.MID shares docA with dup.mid, while the song in
// sub/ gets the document of its own folder. Where songs and documents both repeat a name, the
// second song takes the second document. Where there is only one document, it serves both songs.
const SharedNames kSharedNames[] = {
    {"CaseAndFolderZip", "dup.zip",
     {{"dup.mid", "A", ""}, {"DUP.MID", "B", ""}, {"sub/dup.mid", "C", ""}, {"dup.txt", "docA", ""},
      {"sub/dup.txt", "docC", ""}},
     {{"A", "docA"}, {"B", "docA"}, {"C", "docC"}}},
    {"SameNameTwiceLzh", "q.lzh",
     {{"???.mid", "first", ""}, {"???.txt", "first doc", ""}, {"???.mid", "second", ""}, {"???.txt", "second doc", ""}},
     {{"first", "first doc"}, {"second", "second doc"}}},
    {"SameNameTwiceZip", "q.zip",
     {{"???.mid", "first", ""}, {"???.mid", "second", ""}, {"???.txt", "first doc", ""}},
     {{"first", "first doc"}, {"second", "first doc"}}},
};

INSTANTIATE_TEST_SUITE_P(Archives, SharedNameMembers, testing::ValuesIn(kSharedNames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArchiveAccessTest, CompanionsOfAnEarlierArchiveDoNotStayWithTheSong) {
    archive("one.zip", {{"song.mid", "ONE", ""}, {"song.txt", "from one", ""}});
    archive("two.zip", {{"song.mid", "TWO", ""}});
    access_.ExtractEntry(entry("one.zip", "song.mid"));
    ASSERT_TRUE(std::filesystem::exists(work_ / "song.txt"));
    // Both archives hold a song.mid, and the song.txt of the first would pass for a document of
    // the second, so extraction has to clear it.
    access_.ExtractEntry(entry("two.zip", "song.mid"));
    EXPECT_EQ(test::ReadAll(work_ / "song.mid"), test::Bytes("TWO"));
    EXPECT_FALSE(std::filesystem::exists(work_ / "song.txt"));
    // A member that is no longer there leaves no song behind to play.
    access_.ExtractEntry(entry("two.zip", "gone.mid"));
    EXPECT_FALSE(std::filesystem::exists(work_ / "gone.mid"));
}

TEST_F(ArchiveAccessTest, EscapingMembersStayInTheWorkFolder) {
    const std::string outside = (t_.path() / "outside.mid").string();
    archive("evil.zip", {{"../x.mid", "X", ""}, {outside, "ABS", ""}, {"l.mid", "", outside}});
    // Members with a parent or absolute path are listed, and later written, under their base name
    // alone. The link l.mid is neither listed nor created.
    EXPECT_EQ(listed((t_.path() / "evil.zip").string()), (std::vector<std::string>{"x.mid", "outside.mid"}));
    EXPECT_EQ(access_.ExtractEntry(entry("evil.zip", "x.mid")), (work_ / "x.mid").string());
    access_.ExtractEntry(entry("evil.zip", "outside.mid"));
    access_.ExtractEntry(entry("evil.zip", "l.mid"));
    EXPECT_EQ(workFiles(), (std::set<std::string>{"x.mid", "outside.mid"}));
    EXPECT_FALSE(std::filesystem::exists(t_.path() / "x.mid"));
    EXPECT_FALSE(std::filesystem::exists(outside));
    // Names from a list file that are not plain names are not extracted at all.
    EXPECT_EQ(access_.ExtractEntry(entry("evil.zip", "..")), "");
    // Nor does a quote in the archive's path reach the command line.
    std::filesystem::create_directory(t_.path() / "q\" \"");
    // The folder name holds a quote, a space and a quote, which would end a quoted argument early
    // and turn the rest of the path into further arguments.
    std::filesystem::copy_file(t_.path() / "evil.zip", t_.path() / "q\" \"" / "evil.zip");
    std::filesystem::remove(work_ / "x.mid");
    const PlayListEntry quoted{"x.mid", (t_.path() / "q\" \"").string(), "evil.zip"};
    // The path comes back although nothing was written, so a returned path alone does not prove
    // that the song exists. x.mid was removed just before to make its absence visible.
    EXPECT_EQ(access_.ExtractEntry(quoted), (work_ / "x.mid").string());
    EXPECT_EQ(workFiles(), (std::set<std::string>{"outside.mid"}));
}

TEST_F(ArchiveAccessTest, AHugeMemberIsRefusedWithAMessage) {
    // 4u << 20 is 4 194 304 bytes, all zero. The refusal must leave neither a returned path nor a
    // file.
    archive("bomb.lzh", {{"bomb.mid", std::string(4u << 20, '\0'), ""}});
    EXPECT_EQ(access_.ExtractEntry(entry("bomb.lzh", "bomb.mid")), "");
    ASSERT_EQ(messages_.shown.size(), 1u);
    // This message carries the member's name but not the archive's path.
    EXPECT_EQ(messages_.shown[0], std::string(kMemberTooLargeMessage) + "\nbomb.mid");
    EXPECT_FALSE(std::filesystem::exists(work_ / "bomb.mid"));
}

TEST_F(ArchiveAccessTest, MissingPluginFileListsNothingSilentlyAndExtractionSaysSo) {
    const std::string lzh = archive("a.lzh", {{"a.mid", "a", ""}});
    const std::string zip = archive("a.zip", {{"a.mid", "a", ""}});
    // The listing makes sure the plugin has been loaded, so the checks below show that a copy in
    // memory does not count once its file is gone.
    ASSERT_EQ(listed(lzh).size(), 1u);  // loaded once, then the file goes away
    std::filesystem::remove(plugins_ / "unlha32.so");
    std::filesystem::remove(plugins_ / "unzip32.so");
    EXPECT_FALSE(access_.LibraryPresent(ArchiveType::Lzh));
    EXPECT_FALSE(access_.LibraryPresent(ArchiveType::Zip));
    EXPECT_TRUE(listed(lzh).empty());
    EXPECT_TRUE(listed(zip).empty());
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(access_.ExtractEntry(entry("a.lzh", "a.mid")), "");
    EXPECT_EQ(access_.ExtractEntry(entry("a.zip", "a.mid")), "");
    EXPECT_EQ(messages_.shown, (std::vector<std::string>{std::string(kNoUnlhaMessage), std::string(kNoUnzipMessage)}));
    EXPECT_EQ(access_.ArchiverVersion(ArchiveType::Lzh), 0);
    // Installed again while running: usable at once.
    std::filesystem::copy_file(VELMORA_UNLHA_PLUGIN, plugins_ / "unlha32.so");
    // The same access_ object is used, so an earlier failure to find the plugin must not be
    // remembered.
    EXPECT_EQ(listed(lzh).size(), 1u);
    EXPECT_EQ(access_.ArchiverVersion(ArchiveType::Lzh), 100);
}

TEST_F(ArchiveAccessTest, AFileThatIsNotOurPluginCountsAsMissing) {
    std::filesystem::remove(plugins_ / "unzip32.so");
    // The file exists and is a real shared library, so its presence is not enough: the functions
    // expected for ZIP must be found in it.
    std::filesystem::copy_file(VELMORA_UNLHA_PLUGIN, plugins_ / "unzip32.so");  // exports Unlha*, not UnZip*
    EXPECT_TRUE(listed(archive("a.zip", {{"a.mid", "a", ""}})).empty());
}

TEST_F(ArchiveAccessTest, EntryWithoutArchiveTypeGivesNothing) {
    EXPECT_EQ(access_.ExtractEntry(entry("a.rar", "a.mid")), "");
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(ArchiveTypeOf("X.LzH"), ArchiveType::Lzh);
    EXPECT_EQ(ArchiveTypeOf("x.zip"), ArchiveType::Zip);
    // The dot is required; ending in the letters lzh is not enough.
    EXPECT_EQ(ArchiveTypeOf("xlzh"), ArchiveType::None);
    // A folder of "/" already ends in the separator, so no second one is added.
    EXPECT_EQ(ArchiveAccess::ArchivePathOf({"a.mid", "/", "x.zip"}), "/x.zip");
    EXPECT_EQ(ArchiveAccess::ArchivePathOf({"a.mid", "/m", "x.zip"}), "/m/x.zip");
}

TEST_F(ArchiveAccessTest, PackedSongsComeBackThroughListingAndExtraction) {
    const auto stage = t_.path() / "ArcTemp";
    std::filesystem::create_directory(stage);
    const std::string a = test::SongLikeBytes(30000, 5), b = test::SongLikeBytes(12000, 6);
    test::WriteFile(stage / "b.mid", test::Bytes(b));
    test::WriteFile(stage / "a.rcp", test::Bytes(a));
    const std::string out = (t_.path() / "saved.lzh").string();
    // The pattern is passed on as it stands, with no shell to expand it, so the packing itself has
    // to find the two files.
    ASSERT_TRUE(access_.AddToLzh(out, {(stage / "*.*").string()}));
    EXPECT_EQ(listed(out), (std::vector<std::string>{"a.rcp", "b.mid"}));
    access_.ExtractEntry(entry("saved.lzh", "b.mid"));
    EXPECT_EQ(test::ReadAll(work_ / "b.mid"), test::Bytes(b));
    std::filesystem::remove(plugins_ / "unlha32.so");
    EXPECT_FALSE(access_.AddToLzh(out, {(stage / "*.*").string()}));
}

// Archives that are damaged or made to mislead: each says what happened,
// naming the archive (and the member where one is played).
struct HostileCase {
    const char* label;
    const char* file;
    // A plain function pointer, which the captureless lambdas below convert to. The archive is
    // built when its test runs, not while the table is initialized.
    std::vector<uint8_t> (*bytes)();
    std::vector<std::string> listed;
    std::string listMessage;             // its first line; "" for none
    std::vector<std::string> listNames;  // the names it gives after the archive's path
    std::string play;                    // the member played
    bool plays;                          // its song comes out
    std::string playMessage;             // its first line; "" for none
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.label; }

// Flips one bit of the middle byte. With a single 5000-byte member that byte lies in the packed
// data, so the headers stay readable: r.mid is still listed, and only the checksum taken on
// extraction fails.
std::vector<uint8_t> FlipData(std::vector<uint8_t> archive) {
    archive[archive.size() / 2] ^= 0x10;
    return archive;
}

// The member index counts from 0, so 2 breaks the header of c.mid. XOR with 0xFF changes every bit
// of the byte, so the stored value is certain to differ.
std::vector<uint8_t> BreakHeader(std::vector<uint8_t> archive, size_t member) {
    archive[test::HeaderOffsets(archive)[member] + 27] ^= 0xFF;  // its header CRC
    return archive;
}

// A broken first header leaves nothing to list and makes the archive unreadable, while a broken
// later one still lists the members before it and reports damage. Names with line breaks are left
// out of the list and shown in the message with the breaks written as \r and \n, and the other
// members still play. A name starting with a dash must be taken as a name, not as an option.
const HostileCase kHostile[] = {
    {"crc_mismatch_lzh", "crc.lzh", [] { return FlipData(test::MakeLzh({{"r.mid", test::SongLikeBytes(5000, 2), ""}})); },
     {"r.mid"}, "", {}, "r.mid", false, std::string(kMemberDamagedMessage)},
    {"crc_mismatch_zip", "crc.zip", [] { return FlipData(test::MakeZip({{"r.mid", test::SongLikeBytes(5000, 2), ""}})); },
     {"r.mid"}, "", {}, "r.mid", false, std::string(kMemberDamagedMessage)},
    {"damaged_first_header", "first.lzh",
     [] { return BreakHeader(test::MakeLzh({{"a.mid", "a", ""}, {"b.mid", "b", ""}}), 0); }, {},
     std::string(kArchiveUnreadableMessage), {}, "a.mid", false, std::string(kMemberDamagedMessage)},
    {"damaged_later_header", "later.lzh",
     [] { return BreakHeader(test::MakeLzh({{"a.mid", "a", ""}, {"b.mid", "b", ""}, {"c.mid", "c", ""}}), 2); },
     {"a.mid", "b.mid"}, std::string(kArchiveDamagedMessage), {}, "c.mid", false, std::string(kMemberDamagedMessage)},
    {"truncated", "cut.lzh",
     [] {
         std::vector<uint8_t> a =
             test::MakeLzh({{"a.mid", test::SongLikeBytes(3000, 1), ""}, {"b.mid", test::SongLikeBytes(3000, 2), ""}});
         // Keeps 60 bytes from the start of the second header. That covers the header, so b.mid is
         // still listed, but cuts its data short.
         a.resize(test::HeaderOffsets(a)[1] + 60);
         return a;
     },
     {"a.mid", "b.mid"}, std::string(kArchiveDamagedMessage), {}, "b.mid", false, std::string(kMemberDamagedMessage)},
    {"line_breaks_in_names_zip", "nl.zip",
     [] { return test::MakeZip({{"evil\r\nx.mid", "e", ""}, {"a\nb.mid", "ab", ""}, {"ok.mid", "ok", ""}}); },
     {"ok.mid"}, std::string(kLineBreakNameMessage), {"evil\\r\\nx.mid", "a\\nb.mid"}, "ok.mid", true, ""},
    {"line_breaks_in_names_lzh", "nl.lzh", [] { return test::MakeLzh({{"x\r.mid", "e", ""}, {"ok.mid", "ok", ""}}); },
     {"ok.mid"}, std::string(kLineBreakNameMessage), {"x\\r.mid"}, "ok.mid", true, ""},
    {"dash_names", "dash.lzh", [] { return test::MakeLzh({{"-intro.mid", "intro", ""}, {"-intro.txt", "x", ""}}); },
     {"-intro.mid"}, "", {}, "-intro.mid", true, ""},
};

class HostileArchives : public ArchiveAccessTest, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileArchives, SayWhatHappenedNamingTheArchiveAndTheMember) {
    const HostileCase& c = GetParam();
    const auto path = t_.path() / c.file;
    test::WriteFile(path, c.bytes());
    // What the listing says goes where the caller asks, so an opening that
    // said why adds no second message.
    test::RecordingMessages listing;
    std::vector<std::string> names;
    for (const PlayListEntry& e : access_.ListArchiveSongs(path.string(), &listing)) names.push_back(e.fileName);
    EXPECT_EQ(names, c.listed);
    std::vector<std::string> expected;
    if (!c.listMessage.empty()) {
        std::string text = c.listMessage + "\n" + path.string();
        for (const std::string& n : c.listNames) text += "\n" + n;
        expected.push_back(text);
    }
    EXPECT_EQ(listing.shown, expected);
    // The recorder passed to the listing replaces the object's own, which must stay empty until
    // the member is played.
    EXPECT_TRUE(messages_.shown.empty());

    const std::string song = access_.ExtractEntry(entry(c.file, c.play));
    EXPECT_EQ(song.empty(), !c.plays) << song;
    if (c.plays) {
        EXPECT_TRUE(std::filesystem::is_regular_file(song));
    }
    expected.clear();
    // The text is the message, the archive's path and the member, each on a line of its own.
    if (!c.playMessage.empty()) expected.push_back(c.playMessage + "\n" + path.string() + "\n" + c.play);
    EXPECT_EQ(messages_.shown, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileArchives, testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ArchiveAccessTest, AnEntryNamedOutOfTheWorkFolderIsNeitherExtractedNorRemoved) {
    // These files lie beside the work folder, exactly where "../victim.mid" would lead from it. A
    // name joined without a check would overwrite the song, and clearing old companions would
    // delete the text file.
    test::WriteFile(t_.path() / "victim.mid", test::Bytes("victim"));
    test::WriteFile(t_.path() / "victim.txt", test::Bytes("victim notes"));
    archive("x.lzh", {{"victim.mid", "from the archive", ""}, {"../victim.mid", "escaped", ""}});
    for (const char* name : {"../victim.mid", "sub/../../victim.mid", "..\\victim.mid", "victim.mid\n"}) {
        EXPECT_EQ(access_.ExtractEntry(entry("x.lzh", name)), "") << name;
        EXPECT_EQ(test::ReadAll(t_.path() / "victim.mid"), test::Bytes("victim")) << name;
        EXPECT_EQ(test::ReadAll(t_.path() / "victim.txt"), test::Bytes("victim notes")) << name;
    }
    // A refused name may leave the work folder uncreated, so both states are accepted.
    EXPECT_TRUE(!std::filesystem::exists(work_) || std::filesystem::is_empty(work_));
}

// A full work folder: a small file system of its own, where the machine lets
// the test make one.
TEST_F(ArchiveAccessTest, AFullWorkFolderIsSaidNamingTheMember) {
    std::filesystem::create_directories(work_);
    // The user check comes first, so mount() is not even tried without root. The song of 409 600
    // bytes cannot fit into 64k.
    if (::geteuid() != 0 || ::mount("velmora-test", work_.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here";
    const std::string path = archive("big.lzh", {{"big.mid", test::SongLikeBytes(400 * 1024, 3), ""}});
    const std::string song = access_.ExtractEntry(entry("big.lzh", "big.mid"));
    // Has to be read before the unmount, which uncovers the empty folder underneath, where the
    // file would seem to be absent in any case.
    const bool left = std::filesystem::exists(work_ / "big.mid");
    ::umount2(work_.c_str(), MNT_DETACH);
    // The checks wait until after the unmount, so the small file system is gone before the
    // temporary folder is removed.
    EXPECT_EQ(song, "");
    EXPECT_EQ(messages_.shown, (std::vector<std::string>{std::string(kWorkFolderFullMessage) + "\n" + path + "\nbig.mid"}));
    EXPECT_FALSE(left);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// A box that names thousands of members lists ten of them and counts the rest.
TEST(MessageNames, TenNamesThenHowManyMore) {
    const auto names = [](size_t n) {
        std::vector<std::string> v;
        for (size_t k = 1; k <= n; ++k) v.push_back("p" + std::to_string(k) + ".bmp");
        return v;
    };
    // No names add nothing, not even a line break, so the result can be appended to a message as
    // it is.
    EXPECT_EQ(NameLines({}), "");
    EXPECT_EQ(NameLines(names(2)), "\np1.bmp\np2.bmp");
    const std::string ten = NameLines(names(10));
    EXPECT_EQ(std::count(ten.begin(), ten.end(), '\n'), 10);
    EXPECT_EQ(ten.find("more"), std::string::npos);
    const std::string many = NameLines(names(5000));
    // Each name brings its own leading line break: ten names make ten, and the line with the
    // remaining 5000 - 10 = 4990 makes eleven.
    EXPECT_EQ(std::count(many.begin(), many.end(), '\n'), 11);
    EXPECT_NE(many.find("\np10.bmp\n... 4990 more"), std::string::npos);
    EXPECT_EQ(many.find("p11.bmp"), std::string::npos);
}

}  // namespace
}  // namespace velmora
