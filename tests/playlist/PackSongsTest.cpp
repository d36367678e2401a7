// The save command's LZH form through the real archiver plugin: every song
// of the list goes in (the later of two names numbered), songs that lie in
// archives are taken out first, and the staging folder is left empty.

#include "playlist/PackSongs.h"

#include "platform/WorkDir.h"
#include "playlist/ArchiveAccess.h"
#include "tests/plugins/archiver/ArchiveMaker.h"
#include "tests/song/Recorders.h"
#include "tests/song/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velmora {
namespace {

TEST(PackSongs, NamesTakenTwiceAreNumbered) {
    const std::vector<PlayListEntry> entries = {{"a.mid", "/x", ""}, {"A.MID", "/y", ""}, {"b.rmi", "/x", ""},
                                                {"a.mid", "/z", "p.lzh"}, {"noext", "/x", ""}, {"noext", "/y", ""}};
    EXPECT_EQ(PackedNames(entries),
              (std::vector<std::string>{"a.mid", "A(2).MID", "b.rmi", "a(3).mid", "noext", "noext(2)"}));
}

TEST(PackSongs, EverySongOfTheListGoesIntoTheArchive) {
    test::TempFolder t;
    const auto plugins = t.path() / "plugins";
    std::filesystem::create_directory(plugins);
    std::filesystem::copy_file(VELMORA_UNLHA_PLUGIN, plugins / "unlha32.so");
    SetWorkDirOverride(t.path() / "work");
    test::RecordingMessages messages;
    ArchiveAccess archives(messages, PluginFolders{plugins.string(), ""});

    std::filesystem::create_directories(t.path() / "x");
    std::filesystem::create_directories(t.path() / "y");
    test::WriteFile(t.path() / "x" / "tune.mid", test::Bytes("x tune"));
    test::WriteFile(t.path() / "y" / "tune.mid", test::Bytes("y tune"));
    test::WriteFile(t.path() / "in.lzh", test::MakeLzh({{"inner.mid", "inner song", ""}, {"inner.txt", "notes", ""}}));
    const std::vector<PlayListEntry> entries = {{"tune.mid", (t.path() / "x").string(), ""},
                                                {"tune.mid", (t.path() / "y").string(), ""},
                                                {"inner.mid", t.path().string(), "in.lzh"},
                                                {"gone.mid", t.path().string(), ""}};
    const std::string out = (t.path() / "out.lzh").string();
    const auto staging = WorkDir().value() / "ArcTemp";
    ASSERT_TRUE(PackSongsIntoLzh(out, entries, archives, staging, messages)) << testing::PrintToString(messages.shown);
    EXPECT_TRUE(messages.shown.empty()) << "a song that cannot be had is left out silently";
    EXPECT_TRUE(std::filesystem::is_empty(staging));

    std::vector<std::string> names;
    for (const PlayListEntry& e : archives.ListArchiveSongs(out)) names.push_back(e.fileName);
    EXPECT_EQ(names, (std::vector<std::string>{"tune.mid", "tune(2).mid", "inner.mid"}));
    const std::string second = archives.ExtractEntry({"tune(2).mid", t.path().string(), "out.lzh"});
    std::ifstream in(second, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "y tune");

    // Nothing at all to pack: said, and no archive written.
    const std::string none = (t.path() / "none.lzh").string();
    EXPECT_FALSE(PackSongsIntoLzh(none, std::vector<PlayListEntry>{{"gone.mid", t.path().string(), ""}}, archives,
                                  staging, messages));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].rfind("圧縮ファイルが保存できません\n" + none, 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(none));
    SetWorkDirOverride(std::nullopt);
}

}  // namespace
}  // namespace velmora
