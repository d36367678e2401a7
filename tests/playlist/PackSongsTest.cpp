// The save command's LZH form through the real archiver plugin: every song
// of the list goes in (the later of two names numbered), songs that lie in
// archives are taken out first, a song that cannot be had is named, the
// archive is made anew, and the staging folder is left empty; a staging
// folder that is not ours is never touched.

#include "playlist/PackSongs.h"

#include "platform/WorkDir.h"
#include "playlist/ArchiveAccess.h"
#include "tests/plugins/archiver/ArchiveMaker.h"
#include "tests/plugins/archiver/OtherReaders.h"
#include "tests/song/Recorders.h"
#include "tests/song/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

namespace velmora {
namespace {

TEST(PackSongs, NamesTakenTwiceAreNumbered) {
    const std::vector<PlayListEntry> entries = {{"a.mid", "/x", ""}, {"A.MID", "/y", ""}, {"b.rmi", "/x", ""},
                                                {"a.mid", "/z", "p.lzh"}, {"noext", "/x", ""}, {"noext", "/y", ""}};
    // Names are compared without regard to case, as A.MID collides with a.mid, but keep their own
    // spelling. The number goes in front of the extension, or at the end if there is none, and
    // counts up: the third a.mid gets (3). Folder and archive play no part, because all songs end
    // up side by side in one archive.
    EXPECT_EQ(PackedNames(entries),
              (std::vector<std::string>{"a.mid", "A(2).MID", "b.rmi", "a(3).mid", "noext", "noext(2)"}));
}

TEST(PackSongs, EverySongOfTheListGoesIntoTheArchive) {
    test::TempFolder t;
    const auto plugins = t.path() / "plugins";
    std::filesystem::create_directory(plugins);
    std::filesystem::copy_file(VELMORA_UNLHA_PLUGIN, plugins / "unlha32.so");
    // Must come before WorkDir() is asked below, so that the staging folder lies inside the
    // temporary folder. The override outlasts the objects of this test and has to be taken back.
    SetWorkDirOverride(t.path() / "work");
    test::RecordingMessages messages;
    ArchiveAccess archives(messages, PluginFolders{plugins.string(), ""});

    std::filesystem::create_directories(t.path() / "x");
    std::filesystem::create_directories(t.path() / "y");
    test::WriteFile(t.path() / "x" / "tune.mid", test::Bytes("x tune"));
    test::WriteFile(t.path() / "y" / "tune.mid", test::Bytes("y tune"));
    // Holds a song and a text file. The entry for inner.mid names this archive, so the song has to
    // be extracted before it can be packed.
    test::WriteFile(t.path() / "in.lzh", test::MakeLzh({{"inner.mid", "inner song", ""}, {"inner.txt", "notes", ""}}));
    const std::vector<PlayListEntry> entries = {{"tune.mid", (t.path() / "x").string(), ""},
                                                {"tune.mid", (t.path() / "y").string(), ""},
                                                {"inner.mid", t.path().string(), "in.lzh"},
                                                {"gone.mid", t.path().string(), ""}};
    const std::string out = (t.path() / "out.lzh").string();
    const auto staging = WorkDir().value() / "ArcTemp";
    // False does not mean that nothing was written: three of the four songs are packed, and the
    // result tells that one is missing.
    EXPECT_FALSE(PackSongsIntoLzh(out, entries, archives, staging, messages));
    EXPECT_EQ(messages.shown, (std::vector<std::string>{std::string(msg::kSongsNotPacked) + "\n" + out + "\n" +
                                                        (t.path() / "gone.mid").string()}))
        << "a song that cannot be had is named";
    messages.shown.clear();
    EXPECT_TRUE(std::filesystem::is_empty(staging));

    std::vector<std::string> names;
    for (const PlayListEntry& e : archives.ListArchiveSongs(out)) names.push_back(e.fileName);
    // Compared without sorting, so the archive must list the songs in the order of the play list.
    EXPECT_EQ(names, (std::vector<std::string>{"tune.mid", "tune(2).mid", "inner.mid"}));
    // The name alone would not show which tune.mid was numbered; the content proves that (2) is
    // the one from y.
    const std::string second = archives.ExtractEntry({"tune(2).mid", t.path().string(), "out.lzh"});
    std::ifstream in(second, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "y tune");

    // Nothing at all to pack: said, and no archive written.
    const std::string none = (t.path() / "none.lzh").string();
    EXPECT_FALSE(PackSongsIntoLzh(none, std::vector<PlayListEntry>{{"gone.mid", t.path().string(), ""}}, archives,
                                  staging, messages));
    ASSERT_EQ(messages.shown.size(), 1u);
    // rfind with start 0 matches at the very beginning or not at all, so this tests for a prefix
    // and leaves open what text follows the path.
    EXPECT_EQ(messages.shown[0].rfind("圧縮ファイルが保存できません\n" + none, 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(none));
    SetWorkDirOverride(std::nullopt);
}

// Gives each test its own temporary folder with the plugin, a work folder and a staging path in
// it. The members are built before SetUp runs, so archives_ is handed the plugin folder before
// that exists and must find the plugin later, when it is used.
class PackSongsTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(plugins_);
        std::filesystem::copy_file(VELMORA_UNLHA_PLUGIN, plugins_ / "unlha32.so");
        SetWorkDirOverride(t_.path() / "work");
        // Asked for after the override is set; the other way round it would point into the user's
        // real work folder.
        staging_ = WorkDir().value() / "ArcTemp";
    }
    // GoogleTest also runs this after a failed ASSERT, so the override does not leak into later
    // tests.
    void TearDown() override { SetWorkDirOverride(std::nullopt); }

    // Writes the file and returns its entry. The empty archive field marks a song that lies
    // directly in the folder.
    PlayListEntry song(const std::string& name, const std::string& data) const {
        test::WriteFile(t_.path() / name, test::Bytes(data));
        return {name, t_.path().string(), ""};
    }
    std::vector<std::string> listed(const std::string& archive) {
        std::vector<std::string> names;
        for (const PlayListEntry& e : archives_.ListArchiveSongs(archive)) names.push_back(e.fileName);
        return names;
    }

    // The order of these members matters: plugins_ is made from t_, and archives_ from messages_
    // and plugins_. As destruction runs backwards, archives_ goes first and the folder last.
    test::TempFolder t_;
    std::filesystem::path plugins_ = t_.path() / "plugins", staging_;
    test::RecordingMessages messages_;
    ArchiveAccess archives_{messages_, PluginFolders{plugins_.string(), ""}};
};

TEST_F(PackSongsTest, ALinkInPlaceOfTheStagingFolderIsRefusedAndWhatItLeadsToIsKept) {
    const auto victim = t_.path() / "victim";
    std::filesystem::create_directories(victim / "sub");
    test::WriteFile(victim / "precious.mid", test::Bytes("precious"));
    test::WriteFile(victim / "sub" / "deep.txt", test::Bytes("deep"));
    // Clears the path first, since a link cannot be created where something already exists.
    std::filesystem::remove_all(staging_);
    std::filesystem::create_directory_symlink(victim, staging_);
    const std::string out = (t_.path() / "out.lzh").string();
    // Emptying the staging folder through the link would delete the files in victim. The call must
    // give up before that, so both files, the link itself and the absent out.lzh are checked.
    EXPECT_FALSE(PackSongsIntoLzh(out, std::vector<PlayListEntry>{song("a.mid", "a")}, archives_, staging_, messages_));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].rfind(std::string(msg::kLzhNotWritten) + "\n" + out, 0), 0u);
    EXPECT_EQ(test::ReadAll(victim / "precious.mid"), test::Bytes("precious"));
    EXPECT_EQ(test::ReadAll(victim / "sub" / "deep.txt"), test::Bytes("deep"));
    EXPECT_TRUE(std::filesystem::is_symlink(staging_));
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(PackSongsTest, SavingOverAnArchiveReplacesItKeepingItsMode) {
    const std::string out = (t_.path() / "out.lzh").string();
    test::WriteFile(out, test::MakeLzh({{"old.mid", "old", ""}, {"a.mid", "old a", ""}}));
    // A mode that a new file would not get by itself: with the common umask 022 it would be 0644.
    // If 0604 is found afterwards, it was carried over from the old archive.
    ASSERT_EQ(::chmod(out.c_str(), 0604), 0);
    ASSERT_TRUE(PackSongsIntoLzh(out, std::vector<PlayListEntry>{song("a.mid", "new a"), song("b.mid", "b")}, archives_,
                                 staging_, messages_))
        << testing::PrintToString(messages_.shown);
    // old.mid is gone, so the archive was replaced; adding to it would have kept the old song.
    EXPECT_EQ(listed(out), (std::vector<std::string>{"a.mid", "b.mid"}));
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_TRUE(std::filesystem::is_empty(staging_));
}

// Names of every kind from one list come back from the archive, each once
// and with its own song; none is left out without a word.
TEST_F(PackSongsTest, HostileNamesAllComeBack) {
    struct Name { std::string onDisk, inArchive; };
    // Each name is there for a reason. A leading hyphen can be taken for a switch and a blank for
    // the end of an argument; the Hangul name has no form in CP932; the raw bytes 83 5C are one
    // CP932 character whose second byte equals a backslash. A quote comes back as an underscore,
    // and DUP.MID is numbered because case does not tell names apart.
    const std::vector<Name> names = {
        {"-intro.mid", "-intro.mid"}, {"dup.mid", "dup.mid"},       {"DUP.MID", "DUP(2).MID"},
        {"한.mid", "한.mid"},         {"曲.mid", "曲.mid"},         {"\x83\x5C.mid", "ソ.mid"},  // raw CP932 bytes
        {"q\"uote.mid", "q_uote.mid"}, {"sp ace.mid", "sp ace.mid"},
    };
    std::vector<PlayListEntry> entries;
    // The content carries the index, so a song stored under another one's name is noticed when it
    // is extracted.
    for (size_t k = 0; k < names.size(); ++k) entries.push_back(song(names[k].onDisk, "song " + std::to_string(k)));
    const std::string out = (t_.path() / "names.lzh").string();
    ASSERT_TRUE(PackSongsIntoLzh(out, entries, archives_, staging_, messages_)) << testing::PrintToString(messages_.shown);
    std::vector<std::string> expected;
    for (const Name& n : names) expected.push_back(n.inArchive);
    std::vector<std::string> got = listed(out);
    // Order does not matter here. Comparing the sorted lists still catches a name that is missing,
    // extra or there twice.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    for (size_t k = 0; k < names.size(); ++k) {
        const std::string path = archives_.ExtractEntry({names[k].inArchive, t_.path().string(), "names.lzh"});
        EXPECT_EQ(test::ReadAll(path), test::Bytes("song " + std::to_string(k))) << names[k].inArchive;
    }
    // Reads the archive with an independent program, with and without the character set named, as
    // the names must come out right both ways. Without a result from it the round is skipped, not
    // failed.
    for (const bool option : {false, true}) {
        const auto bsdtar = test::BsdtarNames(out, option);
        if (!bsdtar) continue;
        std::vector<std::string> sorted = *bsdtar;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, expected) << (option ? "with" : "without") << " hdrcharset=CP932";
    }
    const auto lhasa = test::LhasaExtract(out, t_.path() / "lhasa");
    if (lhasa) {
        // Compares just the number of files, which would fall short if two names fell together on
        // extraction.
        EXPECT_EQ(lhasa->size(), names.size());
    }
    EXPECT_TRUE(messages_.shown.empty());
}

}  // namespace
}  // namespace velmora
