/*
 * Checks the way from a path given by the user to entries in the play list. The parameterised
 * tests take the single decisions first: whether a path may be opened, with the message if not,
 * and what type its name or first bytes give it. The PlayListTest cases then send whole sets of
 * paths through open(), covering files, folders, list files and archives, and look at the list,
 * the menu and the recorded messages. What depends on the surroundings, a converter or an archive
 * reader, is swapped in through the callbacks of OpenSources.
 */
#include "PlayListFixture.h"

#include "playlist/ArchiveAccess.h"
#include "playlist/EntryPath.h"
#include "song/FileType.h"
#include "tests/song/TempFolder.h"

namespace velmora::test {
namespace {

// One path and the verdict expected for it. The message is the reason alone; the test puts the
// path and a line break in front, as CheckPlayable does.
struct CheckCase {
    const char* name;
    const char* file;  // made in the folder first; "" makes nothing
    const char* path;
    bool converter;
    const char* message;  // "" = accepted
    // The default is no song header, so a case with a known extension that passes with it was
    // accepted by its name alone.
    std::string_view bytes = "x";  // what the made file holds
};
// GoogleTest finds this by argument lookup and prints the case name in failures, where it would
// otherwise dump the raw bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CheckPlayableTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckPlayableTest, AcceptsOrSaysWhy) {
    const CheckCase& c = GetParam();
    TempFolder dir;
    // An empty name leaves the file out, which is how the missing file, the folder and the pipe
    // get their cases.
    if (*c.file) dir.write(c.file, std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
    // The folder and the pipe carry a song's extension on purpose: the name alone would pass, so a
    // refusal must come from looking at what lies there.
    std::filesystem::create_directory(dir.path() / "folder.mid");
    ::mkfifo((dir.path() / "pipe.mid").c_str(), 0600);
    MessageRecorder messages;
    OpenSources sources(messages);
    // Left unset, the sources act as if there were no converter, which the refused Recomposer
    // cases need.
    if (c.converter) sources.converterPresent = [] { return true; };
    const bool ok = CheckPlayable((dir.path() / c.path).string(), sources);
    EXPECT_EQ(ok, *c.message == '\0');
    if (*c.message)
        EXPECT_EQ(messages.shown, (std::vector<std::string>{std::string(c.path) + "\n" + c.message}));
    else
        EXPECT_TRUE(messages.shown.empty());
}

// Byte strings with zeros in them are given with their length, since a string_view made from the
// bare literal would end at the first zero: "MThd\0\0\0\6" would shrink from 8 bytes to 4. In the
// RIFF cases the form type stands at offset 8, after the tag and the size, and there RMID or WAVE
// decides. The last argument names the tests, so the case names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Opening, CheckPlayableTest,
    ::testing::Values(CheckCase{"LowerMid", "song.mid", "song.mid", false, ""},
                      CheckCase{"UpperMid", "SONG.MID", "SONG.MID", false, ""},
                      CheckCase{"MixedRmi", "a.Rmi", "a.Rmi", false, ""},
                      CheckCase{"ListFile", "l.MLT", "l.MLT", false, ""},
                      CheckCase{"Lzh", "a.lzh", "a.lzh", false, ""},
                      CheckCase{"Zip", "a.ZIP", "a.ZIP", false, ""},
                      CheckCase{"Midi", "song.midi", "song.midi", false, ""},
                      CheckCase{"Karaoke", "song.KAR", "song.KAR", false, ""},
                      CheckCase{"Smf", "song.smf", "song.smf", false, ""},
                      // A name of no known type is judged by its first bytes.
                      CheckCase{"NoExtensionWithoutSongBytes", "songmid", "songmid", false, "対応ファイルではありません"},
                      CheckCase{"NoExtensionSmfBytes", "song", "song", false, "", std::string_view("MThd\0\0\0\6", 8)},
                      CheckCase{"UnknownExtensionRmiBytes", "song.bin", "song.bin", false, "",
                                std::string_view("RIFF\x20\0\0\0RMIDdata", 16)},
                      CheckCase{"RiffThatIsNoMidi", "sound", "sound", false, "対応ファイルではありません",
                                std::string_view("RIFF\x20\0\0\0WAVEfmt ", 16)},
                      CheckCase{"ArchiveWordWithoutDot", "songlzh", "songlzh", false, "対応ファイルではありません"},
                      CheckCase{"Missing", "", "gone.mid", false, "ファイルが見つかりません"},
                      CheckCase{"FolderIsNoFile", "", "folder.mid", false, "ファイルが見つかりません"},
                      CheckCase{"Fifo", "", "pipe.mid", false, "ファイルが読めません"},
                      CheckCase{"RecomposerWithout", "TUNE.rcp", "TUNE.rcp", false,
                                "RCPCV.DLLが見つからないのでレコンポーザ形式のファイルは再生できません"},
                      CheckCase{"G36Without", "a.g36", "a.g36", false,
                                "RCPCV.DLLが見つからないのでレコンポーザ形式のファイルは再生できません"},
                      CheckCase{"RecomposerWith", "TUNE.rcp", "TUNE.rcp", true, ""},
                      CheckCase{"R18With", "a.R18", "a.R18", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A path with the type its name must give. The archive type defaults to None, so the rows for Lzh
// and Zip are the ones that set it.
struct TypeCase {
    const char* name;
    const char* path;
    FileType type;
    ArchiveType archive = ArchiveType::None;
};
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name << " (" << c.path << ")"; }

class FileTypeRule : public ::testing::TestWithParam<TypeCase> {};

// Every part that asks what a path holds gets the same answer.
TEST_P(FileTypeRule, TheExtensionDecidesAlike) {
    // The test makes none of these files, so the answers must come from the text of the path.
    const TypeCase& c = GetParam();
    EXPECT_EQ(FileTypeOf(c.path), c.type);
    EXPECT_EQ(ArchiveTypeOf(c.path), c.archive);
    // With a member name put behind it, the path counts as an archive or as a plain folder by the
    // same rule. "/d/pack.zip/member.mid" must give an archive, "/a/b.midi/member.mid" none. For
    // "/d/x.lzh/song/member.mid" the archive must be empty too: the part right before the member
    // decides, not one further up.
    const PlayListEntry member = SplitEntryPath(std::string(c.path) + "/member.mid");
    EXPECT_EQ(member.archive.empty(), c.archive == ArchiveType::None) << member.archive;
}

// The rows without an archive or song type mark the edges of the rule: the dot is required, it
// must stand in the last part of the path, something must follow it, and names shorter than an
// extension, down to the empty one, give Other.
INSTANTIATE_TEST_SUITE_P(
    Opening, FileTypeRule,
    ::testing::Values(TypeCase{"Mid", "/a/b.MiD", FileType::Smf}, TypeCase{"Midi", "/a/b.midi", FileType::Smf},
                      TypeCase{"Kar", "/a/b.KAR", FileType::Smf}, TypeCase{"Smf", "b.smf", FileType::Smf},
                      TypeCase{"Rmi", "x.rmi", FileType::Rmi}, TypeCase{"Rcp", "a.rcp", FileType::Recomposer},
                      TypeCase{"R36", "a.R36", FileType::Recomposer}, TypeCase{"G36", "a.g36", FileType::Recomposer},
                      TypeCase{"G18", "a.G18", FileType::Recomposer}, TypeCase{"R18", "a.r18", FileType::Recomposer},
                      TypeCase{"List", "l.Mlt", FileType::ListFile},
                      TypeCase{"Lzh", "/d/pack.LZH", FileType::Lzh, ArchiveType::Lzh},
                      TypeCase{"Zip", "/d/pack.zip", FileType::Zip, ArchiveType::Zip},
                      TypeCase{"LzhWithoutDot", "/d/songlzh", FileType::Other},
                      TypeCase{"MidWithoutDot", "songmid", FileType::Other},
                      TypeCase{"DotInTheFolderOnly", "/d/x.lzh/song", FileType::Other},
                      TypeCase{"EndsInADot", "song.", FileType::Other}, TypeCase{"Short", "id", FileType::Other},
                      TypeCase{"Empty", "", FileType::Other}),
    [](const auto& info) { return std::string(info.param.name); });

// The stem that documents and scripts share with their song.
TEST(FileType, CompanionsShareTheNameLessItsExtension) {
    // The base ends in a dot, ready for another extension. Just the last extension of the file
    // name is cut, so "/m/a.b.kar" gives "/m/a.b."; a name without one gets a dot added, and the
    // dot in the folder "/m.d" does not count.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/m/song.mid", "/m/song."}, {"/m/song.midi", "/m/song."}, {"/m/song", "/m/song."},
        {"/m.d/song", "/m.d/song."}, {"/m/a.b.kar", "/m/a.b."},    {"song.", "song."}};
    for (const auto& [path, base] : cases) EXPECT_EQ(CompanionBaseOf(path), base) << path;
}

// A name of no known type is judged by its first bytes, read without
// waiting: a named pipe there is never opened.
TEST(FileType, ANameOfNoKnownTypeIsJudgedByItsBytes) {
    TempFolder dir;
    // Besides the two song headers there are a RIFF file of another kind, a header cut off after
    // three bytes and a file with no bytes, so reading must cope with fewer bytes than it
    // compares.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"smf", std::string("MThd\0\0\0\6", 8)}, {"rmi.bin", std::string("RIFF\x20\0\0\0RMIDdata", 16)},
        {"wave", std::string("RIFF\x20\0\0\0WAVE", 12)}, {"short", "MTh"}, {"empty", ""}};
    for (const auto& [name, bytes] : files) dir.write(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ::mkfifo((dir.path() / "pipe").c_str(), 0600);
    EXPECT_EQ(FileTypeAt((dir.path() / "smf").string()), FileType::Smf);
    EXPECT_EQ(FileTypeAt((dir.path() / "rmi.bin").string()), FileType::Rmi);
    // A plain blocking open of the pipe would hang the test here, as nothing writes to it. A file
    // that is not there gives Other as well, not an error.
    for (const char* other : {"wave", "short", "empty", "pipe", "gone"})
        EXPECT_EQ(FileTypeAt((dir.path() / other).string()), FileType::Other) << other;
    // The name decides first: bytes of a song do not make a list file one.
    dir.write("list.mlt", {'M', 'T', 'h', 'd'});
    EXPECT_EQ(FileTypeAt((dir.path() / "list.mlt").string()), FileType::ListFile);
}

TEST_F(PlayListTest, ThreeFilesMakeANewListAndTheFirstStarts) {
    const PlayListEntry a = song("a.mid"), b = song("b.MID"), c = song("c.mid");
    setList({song("old1.mid"), song("old2.mid"), song("old3.mid"), song("old4.mid")});
    // Quotes around a path and blanks at its ends are taken off before it is looked up. The order
    // given is kept, so b.MID comes first and is the one that starts.
    const OpenResult r = open({pathOf(b), "\"" + pathOf(a) + "\"", "  " + pathOf(c) + " "});
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(listed(), (std::vector<std::string>{"b.MID", "a.mid", "c.mid"}));
    EXPECT_EQ(list().Entry(1), b);
    EXPECT_EQ(view.fileName, "b.MID");
    EXPECT_EQ(list().PlayIndex(), 1);
    EXPECT_EQ(menu.captions, (std::vector<std::string>{"b.MID", "a.mid", "c.mid"}));
    EXPECT_EQ(menu.ticked, 1);
    EXPECT_TRUE(messages.shown.empty());
}

// Once a list is there, append mode must leave the player alone: the index, the tick and the
// number of loads stay, and just the list grows.
TEST_F(PlayListTest, AppendModeAddsBehindAndTheSongPlaysOn) {
    const PlayListEntry a = song("a.mid"), b = song("b.mid");
    ASSERT_EQ(open({pathOf(a)}).added, 1);
    list().ListModeClick(1);
    run(500);
    const int loads = loader.loads;
    open({pathOf(b), pathOf(a)});
    EXPECT_EQ(listed(), (std::vector<std::string>{"a.mid", "b.mid", "a.mid"})) << "no test for duplicates";
    EXPECT_EQ(loader.loads, loads) << "the current song was not interrupted";
    EXPECT_EQ(menu.ticked, 1);
    EXPECT_EQ(list().PlayIndex(), 1);
}

// The list is in the mode that replaces, yet it may be cleared only once something to put in its
// place is known. Index 2 and the unchanged rebuild count show that it was not emptied and filled
// again.
TEST_F(PlayListTest, AnOpeningThatYieldsNothingLeavesTheListAsItWas) {
    const PlayListEntry a = song("a.mid"), b = song("b.mid");
    open({pathOf(a), pathOf(b)});
    list().PlayNextEntry();
    const int rebuilds = menu.rebuilds;
    // Makes a file that does exist, so it is refused for its type while gone.mid is refused as
    // missing.
    badSong("notes.txt");
    open({(dir_ / "notes.txt").string(), (dir_ / "gone.mid").string(), ""});
    EXPECT_EQ(messages.shown,
              (std::vector<std::string>{"notes.txt\n対応ファイルではありません", "gone.mid\nファイルが見つかりません"}))
        << "an empty piece is no path";
    EXPECT_EQ(listed(), (std::vector<std::string>{"a.mid", "b.mid"}));
    EXPECT_EQ(list().PlayIndex(), 2);
    EXPECT_EQ(menu.rebuilds, rebuilds);
    EXPECT_EQ(view.fileName, "b.mid");
}

TEST_F(PlayListTest, AFolderOpensItsSongsByTypeThenName) {
    std::filesystem::create_directory(dir_ / "m");
    for (const char* n : {"c.mid", "b.rmi", "a.mid", "A.RCP", "notes.txt", "Z.MID", "k.KAR", "s.smf", "l.midi", "nomid"})
        badSong(std::string("m/") + n);
    std::filesystem::create_directory(dir_ / "m" / "sub.mid");
    const std::string m = (dir_ / "m").string();
    // Types come in a fixed order, .mid, .rmi, .rcp, .midi, .kar, .smf, and inside a type names
    // sort without regard to case, so Z.MID follows c.mid. The second argument lets Recomposer
    // files in; the subfolder stays out although its name ends in .mid.
    EXPECT_EQ(ListFolderSongs(m, false), (std::vector<std::string>{m + "/a.mid", m + "/c.mid", m + "/Z.MID", m + "/b.rmi",
                                                                   m + "/l.midi", m + "/k.KAR", m + "/s.smf"}));
    EXPECT_EQ(ListFolderSongs(m, true), (std::vector<std::string>{m + "/a.mid", m + "/c.mid", m + "/Z.MID", m + "/b.rmi",
                                                                  m + "/A.RCP", m + "/l.midi", m + "/k.KAR", m + "/s.smf"}));
    EXPECT_TRUE(ListFolderSongs((dir_ / "none").string(), false).empty());

    // A folder given as a path (dropped, or on the command line) opens the same songs.
    open({m, (dir_ / "m" / "").string()});
    // The folder is given twice, the second time with a slash at its end, and yields its seven
    // songs both times. A.RCP is missing because there is no converter here.
    EXPECT_EQ(listed(), (std::vector<std::string>{"a.mid", "c.mid", "Z.MID", "b.rmi", "l.midi", "k.KAR", "s.smf", "a.mid",
                                                  "c.mid", "Z.MID", "b.rmi", "l.midi", "k.KAR", "s.smf"}));
    // Entries 2 and 9 are c.mid from the first and the second round (7 + 2). Both must name the
    // folder without the slash, or the same song would have two different entries.
    EXPECT_EQ(list().Entry(2).folder, m);
    EXPECT_EQ(list().Entry(9).folder, m);
}

TEST_F(PlayListTest, TheRecomposerRuleComesFromTheConverterProvider) {
    badSong("TUNE.rcp");
    open({(dir_ / "TUNE.rcp").string()});
    EXPECT_EQ(list().PlayCount(), 0);
    EXPECT_EQ(messages.shown.size(), 1u);
    // Setting the callback between two opens is enough to change the answer, so it must be asked
    // at the time of opening and not remembered from before.
    sources.converterPresent = [] { return true; };
    messages.shown.clear();
    open({(dir_ / "TUNE.rcp").string()});
    EXPECT_EQ(listed(), (std::vector<std::string>{"TUNE.rcp"}));
    // Listed, then refused by the play request, which has no converter here.
    EXPECT_EQ(messages.shown,
              (std::vector<std::string>{"RCPCV.DLLが見つからないのでレコンポーザ形式のファイルは再生できません"}));
}

TEST_F(PlayListTest, ArchivesAddWhatTheirListingGives) {
    badSong("pack.lzh");
    badSong("pack.zip");
    open({(dir_ / "pack.lzh").string()});
    EXPECT_EQ(list().PlayCount(), 0) << "without an archiver an archive adds nothing";
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"pack.lzh\nファイルがありません"}));
    messages.shown.clear();
    std::vector<std::string> asked;
    // Stands in for the archiver: it gives two songs for whatever archive it is asked about and
    // notes the path, so the test can tell that each archive was listed once.
    sources.listArchive = [&](const std::string& path, MessageSink&) {
        asked.push_back(path);
        return std::vector<PlayListEntry>{{"b.mid", dir_.string(), FileNameOf(path)}, {"c.mid", dir_.string(), FileNameOf(path)}};
    };
    open({(dir_ / "pack.lzh").string(), (dir_ / "pack.zip").string()});
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(list().PlayCount(), 4);
    // The first archive fills entries 1 and 2, so entry 3 is the first song of pack.zip. The name
    // b.mid occurs in both archives; the archive field tells them apart.
    EXPECT_EQ(list().Entry(3), (PlayListEntry{"b.mid", dir_.string(), "pack.zip"}));
}

TEST_F(PlayListTest, APathThatYieldsNoSongSaysSoOnce) {
    std::filesystem::create_directories(dir_ / "empty");
    badSong("empty/notes.txt");
    std::ofstream(dir_ / "bare.mlt", std::ios::binary) << "[MIDIList]\r\na.mid\r\n";  // names without a folder
    std::ofstream(dir_ / "broken.mlt", std::ios::binary) << "no list at all";
    badSong("broken.zip");
    sources.listArchive = [](const std::string&, MessageSink&) { return std::vector<PlayListEntry>{}; };  // holds no song
    // Messages come in the order of the paths, which the indexes below rely on. The list file with
    // bare names is readable but gives no entry, so it gets the same general message as the empty
    // folder and the empty archive.
    open({(dir_ / "empty").string(), (dir_ / "bare.mlt").string(), (dir_ / "broken.zip").string(),
          (dir_ / "broken.mlt").string()});
    EXPECT_EQ(list().PlayCount(), 0);
    // Fatal, because the lines below index into the messages.
    ASSERT_EQ(messages.shown.size(), 4u);
    EXPECT_EQ(messages.shown[0], "empty\nファイルがありません");
    EXPECT_EQ(messages.shown[1], "bare.mlt\nファイルがありません");
    EXPECT_EQ(messages.shown[2], "broken.zip\nファイルがありません");
    // A list file that says why itself gets no second message.
    EXPECT_EQ(messages.shown[3].find("ファイルがありません"), std::string::npos);
}

TEST_F(PlayListTest, BeyondAThousandTheRestIsLeftOutWithOneMessage) {
    std::vector<std::string> paths;
    const std::string p = badSong("x.mid");
    // One file is enough for a thousand entries, since duplicates are not filtered out.
    for (int i = 0; i < 1000; ++i) paths.push_back(p);
    open(paths);
    EXPECT_EQ(list().PlayCount(), 1000);
    messages.shown.clear();
    list().ListModeClick(1);
    // The list is full, so of three paths none is added and all three are counted in leftOut, with
    // one message for the lot instead of one per path.
    const OpenResult r = open({p, p, p});
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(r.leftOut, 3);
    EXPECT_EQ(messages.shown, (std::vector<std::string>{LeftOutMessage(3)}));
    EXPECT_EQ(list().PlayCount(), 1000);
    // In replacing mode the old thousand entries do not use up room: of 1001 paths a thousand go
    // in and one is left out.
    list().ListModeClick(0);
    paths.push_back(p);
    messages.shown.clear();
    EXPECT_EQ(open(paths).leftOut, 1);
    EXPECT_EQ(messages.shown, (std::vector<std::string>{LeftOutMessage(1)}));
}

}  // namespace
}  // namespace velmora::test
