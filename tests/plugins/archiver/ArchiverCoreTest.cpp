// The archiver engine: the LZH writer read back by libarchive and by lhasa,
// member names, the command lines, and extraction that stays in its folder.

#include "plugins/archiver/ArchiveReader.h"
#include "plugins/archiver/ArchiverCommand.h"
#include "plugins/archiver/ArchiverPlugin.h"
#include "plugins/archiver/LzhWriter.h"
#include "plugins/archiver/MemberNames.h"
#include "tests/plugins/archiver/ArchiveMaker.h"
#include "tests/song/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <random>

namespace velmora::archiver {
namespace {

using test::Bytes;
using test::TestMember;
using test::TempFolder;

// Every member's data as libarchive reads it back.
std::map<std::string, std::string> ReadBack(std::span<const uint8_t> archive, ArchiveFormat format,
                                            VisitResult* result = nullptr) {
    std::map<std::string, std::string> out;
    const VisitResult r = VisitArchive(archive, format, [&](const StoredMember& m, MemberData& data) {
        std::string& s = out[m.path];
        std::span<const uint8_t> piece;
        while (data.next(piece) && !piece.empty()) s.append(piece.begin(), piece.end());
        return true;
    });
    if (result) *result = r;
    return out;
}

std::string MethodOf(const std::vector<uint8_t>& member) { return std::string(member.begin() + 2, member.begin() + 7); }

struct DataCase {
    const char* name;
    std::string data;
    const char* method;
};

std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    while (out.size() < n) out += s;
    out.resize(n);
    return out;
}

std::string Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Far and long matches: a random block repeated just inside the window, and
// runs of 256 and more equal bytes.
std::string FarMatches() {
    const std::string block = Random(8180, 7);
    return block + block + block + std::string(3000, 'x') + Random(50, 8) + block.substr(0, 300);
}

class Lh5RoundTrip : public testing::TestWithParam<DataCase> {};

TEST_P(Lh5RoundTrip, LibarchiveReadsBackEveryByte) {
    const DataCase& c = GetParam();
    LzhInput in{"song.mid", Bytes(c.data), 1700000000};
    const std::vector<uint8_t> member = WriteLzhMember(in);
    EXPECT_EQ(MethodOf(member), c.method);
    std::vector<uint8_t> archive = member;
    archive.push_back(0);
    VisitResult r{};
    const auto back = ReadBack(archive, ArchiveFormat::Lzh, &r);
    EXPECT_EQ(r, VisitResult::Done);
    ASSERT_EQ(back.count("song.mid"), 1u);
    EXPECT_TRUE(back.at("song.mid") == c.data) << "sizes " << back.at("song.mid").size() << " " << c.data.size();
}

INSTANTIATE_TEST_SUITE_P(
    Data, Lh5RoundTrip,
    testing::Values(DataCase{"empty", "", "-lh0-"}, DataCase{"one_byte", "A", "-lh0-"},
                    DataCase{"random_stays_stored", Random(20000, 1), "-lh0-"},
                    DataCase{"song", test::SongLikeBytes(60000, 3), "-lh5-"},
                    DataCase{"text_many_blocks", Repeat("hello world, hello lh5 ", 400000), "-lh5-"},
                    DataCase{"zeros_single_symbol_tables", std::string(100000, '\0'), "-lh5-"},
                    DataCase{"far_and_long_matches", FarMatches(), "-lh5-"},
                    DataCase{"all_byte_values", Repeat(Random(256, 9) + std::string(40, 'a'), 70000), "-lh5-"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LzhWriter, HeaderSizeNeverLooksLikeTheEndMark) {
    // Names of every length: some header sizes would end in a zero byte.
    for (size_t len = 1; len <= 255; ++len) {
        const std::string name = std::string(len - 1, 'n') + "m";
        std::vector<uint8_t> archive = WriteLzhArchive(std::vector<LzhInput>{{name, Bytes("abcabcabc"), 0}});
        ASSERT_NE(archive[0], 0) << len;
        const auto back = ReadBack(archive, ArchiveFormat::Lzh);
        ASSERT_EQ(back.size(), 1u) << len;
        EXPECT_EQ(back.begin()->first, name);
    }
}

TEST(LzhWriter, NamesGoInAsShiftJisWhereTheyCanAndAlwaysReadBack) {
    struct Case { std::vector<std::string> names; bool shiftJis; };
    const Case cases[] = {
        {{"曲.mid", "b.mid"}, true},
        {{"曲.mid", "한.mid"}, false},  // Hangul has no CP932 form: the whole archive stays UTF-8
        {{"plain.mid"}, false},
    };
    for (const Case& c : cases) {
        std::vector<LzhInput> inputs;
        for (const std::string& n : c.names) inputs.push_back({n, Bytes("data of " + n), 0});
        const std::vector<uint8_t> archive = WriteLzhArchive(inputs);
        const std::vector<uint8_t> cp932 = Bytes("\x8B\xC8.mid");
        EXPECT_EQ(std::search(archive.begin(), archive.end(), cp932.begin(), cp932.end()) != archive.end(), c.shiftJis);
        const auto back = ReadBack(archive, ArchiveFormat::Lzh);
        ASSERT_EQ(back.size(), c.names.size()) << c.names[0] << " " << c.names.back();
        for (const std::string& n : c.names) EXPECT_EQ(back.count(n), 1u) << n;
    }
}

TEST(ArchiveReader, ADamagedArchiveKeepsItsUtf8NamesUpToTheDamage) {
    // Hangul has no CP932 form, so the names are stored as UTF-8.
    std::vector<uint8_t> archive = WriteLzhArchive(std::vector<LzhInput>{
        {"한a.mid", Bytes("a"), 0}, {"한b.mid", Bytes("b"), 0}, {"한c.mid", Bytes("c"), 0}});
    // Break the third header's CRC.
    size_t at = 0;
    for (int k = 0; k < 2; ++k) at += static_cast<size_t>(archive[at] | (archive[at + 1] << 8)) + 1;
    archive[at + 27] ^= 0xFF;
    const ArchiveListing listing = ListArchive(archive, ArchiveFormat::Lzh);
    EXPECT_TRUE(listing.damaged);
    ASSERT_EQ(listing.members.size(), 2u);
    EXPECT_EQ(listing.members[0].path, "한a.mid");
    EXPECT_EQ(listing.members[1].path, "한b.mid");
}

bool Have(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(LzhWriter, LhasaExtractsEveryMemberBitForBit) {
    if (!Have("lhasa")) GTEST_SKIP() << "lhasa is not installed";
    TempFolder t;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.mid", test::SongLikeBytes(45000, 11)}, {"b.txt", Repeat("line of a document\r\n", 9000)},
        {"far.bin", FarMatches()}, {"zeros.bin", std::string(70000, '\0')}, {"noise.bin", Random(3000, 2)}};
    std::vector<LzhInput> inputs;
    for (const auto& [name, data] : files) inputs.push_back({name, Bytes(data), 1700000000});
    test::WriteFile(t.path() / "x.lzh", WriteLzhArchive(inputs));
    std::filesystem::create_directory(t.path() / "out");
    const std::string cmd = "cd '" + (t.path() / "out").string() + "' && lhasa -xq ../x.lzh >/dev/null 2>&1 && cd .. && lhasa -tq x.lzh >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const auto& [name, data] : files) {
        const std::vector<uint8_t> got = test::ReadAll(t.path() / "out" / name);
        EXPECT_TRUE(got == Bytes(data)) << name;
    }
}

TEST(ArchiveReader, ListsWhatLhaWrote) {
    if (!Have("lha")) GTEST_SKIP() << "lha is not installed";
    TempFolder t;
    test::WriteFile(t.path() / "b.mid", Bytes(test::SongLikeBytes(9000, 4)));
    test::WriteFile(t.path() / "a.txt", Bytes("notes"));
    const std::string cmd = "cd '" + t.path().string() + "' && lha a x.lzh b.mid a.txt >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const ArchiveListing listing = ListArchive((t.path() / "x.lzh").string(), ArchiveFormat::Lzh);
    ASSERT_TRUE(listing.opened);
    ASSERT_EQ(listing.members.size(), 2u);
    EXPECT_EQ(listing.members[0].baseName, "b.mid");
    EXPECT_EQ(listing.members[1].baseName, "a.txt");
    EXPECT_TRUE(listing.members[0].regular);
}

TEST(MemberNames, DecodingAndBaseNames) {
    // "表" in CP932 ends in 0x5C, the backslash: it must not split the name.
    EXPECT_EQ(DecodeMemberPath("\x95\x5C.mid"), "表.mid");
    EXPECT_EQ(BaseNameOf(DecodeMemberPath("\x95\x5C.mid")), "表.mid");
    EXPECT_EQ(DecodeMemberPath("\x8B\xC8\\\x83\x5C.MID"), "曲/ソ.MID");
    EXPECT_EQ(DecodeMemberPath("曲.mid"), "曲.mid");  // UTF-8 stays
    EXPECT_EQ(BaseNameOf("sub/dir/x.mid"), "x.mid");
    EXPECT_EQ(BaseNameOf("../x.mid"), "x.mid");
    EXPECT_EQ(BaseNameOf("/etc/x.mid"), "x.mid");
    EXPECT_EQ(BaseNameOf("sub/.."), "");
    EXPECT_EQ(BaseNameOf("sub/"), "");
    EXPECT_EQ(BaseNameOf(std::string(256, 'a')), "");
}

TEST(MemberNames, Wildcards) {
    struct Case { const char* pattern; const char* name; bool match; };
    const Case cases[] = {
        {"*.mid", "a.mid", true},   {"*.mid", "A.MID", true},   {"*.mid", "a.midi", false},
        {"*.mid", "mid", false},    {"*.*", "README", true},    {"*.png", "x.png.txt", false},
        {"a?c.txt", "abc.TXT", true}, {"a?c.txt", "ac.txt", false}, {"*", "", true},
        {"*a*b*", "xxaxxbxx", true}, {"*a*b*", "xxbxxaxx", false}, {"song.txt", "SONG.TXT", true},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(CommandLine, Words) {
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitCommandLine("e -y1n1 \"/a b/x.lzh\" \"/w/\" \"s.mid\""), (V{"e", "-y1n1", "/a b/x.lzh", "/w/", "s.mid"}));
    EXPECT_EQ(SplitCommandLine("  a  \"\"  x"), (V{"a", "", "x"}));
    EXPECT_EQ(SplitCommandLine("x\"y z\"w"), (V{"xy zw"}));
    EXPECT_EQ(SplitCommandLine(""), V{});
}

TEST(CommandLine, NonsenseIsRefused) {
    EXPECT_EQ(RunCommand(ArchiveFormat::Lzh, "").code, kArchiverBadCommand);
    EXPECT_EQ(RunCommand(ArchiveFormat::Lzh, "q -y1n1 \"/x.lzh\"").code, kArchiverBadCommand);
    EXPECT_EQ(RunCommand(ArchiveFormat::Lzh, "a -y1n1 \"/x.lzh\"").code, kArchiverBadCommand);
    EXPECT_EQ(RunCommand(ArchiveFormat::Zip, "-x --i -qq -o").code, kArchiverBadCommand);
    EXPECT_EQ(RunCommand(ArchiveFormat::Lzh, "e \"/nonexistent/x.lzh\" \"/tmp/\" \"a.mid\"").code, kArchiverCannotRead);
}

// Members that try to reach outside the folder land inside it by their base
// name; a link member is never made; an old link in the folder is replaced,
// not followed.
class Escapes : public testing::TestWithParam<ArchiveFormat> {};

TEST_P(Escapes, EverythingLandsInTheFolderByItsBaseName) {
    TempFolder t;
    const auto work = t.path() / "work";
    const auto outside = t.path() / "outside";
    std::filesystem::create_directory(work);
    std::filesystem::create_directory(outside);
    const std::string absolute = (outside / "abs.mid").string();
    const std::vector<TestMember> members = {
        {"../up.mid", "UP", ""},
        {absolute, "ABS", ""},
        {"sub/deep/in.mid", "IN", ""},
        {"link.mid", "", (outside / "victim.mid").string()},
        {"old.mid", "NEW", ""},
    };
    const bool lzh = GetParam() == ArchiveFormat::Lzh;
    const auto archive = t.path() / (lzh ? "x.lzh" : "x.zip");
    test::WriteFile(archive, lzh ? test::MakeLzh(members) : test::MakeZip(members));
    test::WriteFile(outside / "victim.mid", Bytes("VICTIM"));
    test::WriteFile(outside / "target.mid", Bytes("TARGET"));
    std::filesystem::create_symlink(outside / "target.mid", work / "old.mid");

    const CommandResult r = ExtractMembers(archive.string(), GetParam(), work, {"*.mid"});
    EXPECT_EQ(r.code, kArchiverUnsafeMember) << r.message;
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(work)) {
        names.insert(e.path().filename().string());
        EXPECT_TRUE(e.is_regular_file() && !e.is_symlink()) << e.path();
        struct stat st {};
        ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << e.path();
    }
    EXPECT_EQ(names, (std::set<std::string>{"up.mid", "abs.mid", "in.mid", "old.mid"}));
    EXPECT_EQ(test::ReadAll(work / "old.mid"), Bytes("NEW"));
    EXPECT_EQ(test::ReadAll(outside / "target.mid"), Bytes("TARGET"));
    EXPECT_EQ(test::ReadAll(outside / "victim.mid"), Bytes("VICTIM"));
    EXPECT_FALSE(std::filesystem::exists(outside / "abs.mid"));
    EXPECT_FALSE(std::filesystem::exists(t.path() / "up.mid"));
}

INSTANTIATE_TEST_SUITE_P(Formats, Escapes, testing::Values(ArchiveFormat::Lzh, ArchiveFormat::Zip),
                         [](const auto& info) { return info.param == ArchiveFormat::Lzh ? "Lzh" : "Zip"; });

TEST(Extraction, AMemberOfAbsurdRatioIsRefusedAndLeavesNoFile) {
    TempFolder t;
    // Four MiB of zeros pack into a few KiB with lh5: far beyond any song's
    // ratio. (Deflate cannot pass about 1030:1, so a ZIP member meets only
    // the size limit.)
    const std::vector<TestMember> members = {{"bomb.mid", std::string(4u << 20, '\0'), ""}, {"ok.mid", "fine", ""}};
    for (const bool lzh : {true}) {
        const auto archive = t.path() / (lzh ? "b.lzh" : "b.zip");
        test::WriteFile(archive, lzh ? test::MakeLzh(members) : test::MakeZip(members));
        const CommandResult r =
            ExtractMembers(archive.string(), lzh ? ArchiveFormat::Lzh : ArchiveFormat::Zip, t.path(), {"bomb.mid", "ok.mid"});
        EXPECT_EQ(r.code, kArchiverTooLarge);
        EXPECT_EQ(r.message, "bomb.mid\n");
        EXPECT_FALSE(std::filesystem::exists(t.path() / "bomb.mid"));
        EXPECT_EQ(test::ReadAll(t.path() / "ok.mid"), Bytes("fine"));
    }
}

TEST(Extraction, AMemberDeclaredAbove256MiBIsRefusedUnread) {
    TempFolder t;
    std::vector<uint8_t> archive = WriteLzhArchive(std::vector<LzhInput>{{"huge.mid", Bytes("tiny"), 0}});
    // Claim 300 MiB in the header and keep its CRC right.
    const uint32_t claimed = 300u << 20;
    for (int i = 0; i < 4; ++i) archive[11 + i] = static_cast<uint8_t>(claimed >> (8 * i));
    archive[27] = archive[28] = 0;
    const uint16_t crc = LzhCrc16(std::span<const uint8_t>(archive.data(), archive[0] | (archive[1] << 8)));
    archive[27] = static_cast<uint8_t>(crc);
    archive[28] = static_cast<uint8_t>(crc >> 8);
    test::WriteFile(t.path() / "h.lzh", archive);
    const CommandResult r = RunCommand(ArchiveFormat::Lzh, "e -y1n1 \"" + (t.path() / "h.lzh").string() + "\" \"" +
                                                                t.path().string() + "/\" \"huge.mid\"");
    EXPECT_EQ(r.code, kArchiverTooLarge);
    EXPECT_FALSE(std::filesystem::exists(t.path() / "huge.mid"));
}

TEST(Extraction, AMemberWhoseCrcDoesNotMatchIsDamagedAndLeavesNoFile) {
    TempFolder t;
    // Random bytes stay stored, so the flipped byte reaches the CRC check
    // rather than the decoder.
    const std::vector<TestMember> members = {{"r.mid", Random(5000, 3), ""}};
    for (const bool lzh : {true, false}) {
        std::vector<uint8_t> archive = lzh ? test::MakeLzh(members) : test::MakeZip(members);
        archive[archive.size() / 2] ^= 0x10;
        const auto path = t.path() / (lzh ? "c.lzh" : "c.zip");
        test::WriteFile(path, archive);
        const CommandResult r = ExtractMembers(path.string(), lzh ? ArchiveFormat::Lzh : ArchiveFormat::Zip, t.path(), {"r.mid"});
        EXPECT_EQ(r.code, kArchiverDamaged) << lzh;
        EXPECT_FALSE(std::filesystem::exists(t.path() / "r.mid")) << lzh;
    }
}

TEST(Extraction, OneCommandWritesAtMost4096Files) {
    TempFolder t;
    std::vector<TestMember> members;
    for (int i = 0; i < 4100; ++i) members.push_back({"p" + std::to_string(i) + ".png", "x", ""});
    test::WriteFile(t.path() / "many.zip", test::MakeZip(members));
    std::filesystem::create_directory(t.path() / "out");
    const CommandResult r = ExtractMembers((t.path() / "many.zip").string(), ArchiveFormat::Zip, t.path() / "out", {"*.png"});
    EXPECT_EQ(r.code, kArchiverTooLarge);
    const auto written = std::distance(std::filesystem::directory_iterator(t.path() / "out"), std::filesystem::directory_iterator());
    EXPECT_EQ(written, 4096);
}

TEST(Extraction, ANamedMemberIsWrittenUnderTheNameAskedFor) {
    TempFolder t;
    test::WriteFile(t.path() / "x.lzh", test::MakeLzh({{"SONG.TXT", "doc", ""}, {"Song.mid", "s", ""}}));
    const CommandResult r = RunCommand(ArchiveFormat::Lzh, "e -y1n1 \"" + (t.path() / "x.lzh").string() + "\" \"" +
                                                                t.path().string() + "/\" \"Song.mid\" \"Song.txt\" \"Song.doc\"");
    EXPECT_EQ(r.code, kArchiverNoMember);  // there is no Song.doc
    EXPECT_EQ(test::ReadAll(t.path() / "Song.txt"), Bytes("doc"));
    EXPECT_EQ(test::ReadAll(t.path() / "Song.mid"), Bytes("s"));
}

TEST(AddToLzh, NewArchiveThenAddingReplacesByNameAndKeepsTheRest) {
    TempFolder t;
    const auto stage = t.path() / "stage";
    std::filesystem::create_directory(stage);
    test::WriteFile(stage / "a.mid", Bytes(test::SongLikeBytes(20000, 1)));
    test::WriteFile(stage / "b.mid", Bytes("first b"));
    std::filesystem::create_symlink("/etc/passwd", stage / "link.mid");  // a wildcard leaves links out
    const std::string archive = (t.path() / "pack.lzh").string();
    ASSERT_EQ(RunCommand(ArchiveFormat::Lzh, "a -y1n1 \"" + archive + "\" \"" + stage.string() + "/*.*\"").code, kArchiverOk);
    std::filesystem::remove_all(stage);
    std::filesystem::create_directory(stage);
    test::WriteFile(stage / "B.MID", Bytes("second b"));
    test::WriteFile(stage / "c.mid", Bytes("c"));
    ASSERT_EQ(RunCommand(ArchiveFormat::Lzh, "a -y1n1 \"" + archive + "\" \"" + stage.string() + "/*.*\"").code, kArchiverOk);

    const std::vector<uint8_t> bytes = test::ReadAll(archive);
    const auto back = ReadBack(bytes, ArchiveFormat::Lzh);
    EXPECT_EQ(back.size(), 3u);
    EXPECT_EQ(back.at("a.mid"), test::SongLikeBytes(20000, 1));
    EXPECT_EQ(back.at("B.MID"), "second b");
    EXPECT_EQ(back.at("c.mid"), "c");
    for (const auto& e : std::filesystem::directory_iterator(t.path()))
        EXPECT_EQ(e.path().filename().string().find(".part-"), std::string::npos) << "temporary file left behind";
}

TEST(AddToLzh, AnUnreadableExistingArchiveIsLeftAsItWas) {
    TempFolder t;
    test::WriteFile(t.path() / "pack.lzh", Bytes("not an archive at all"));
    test::WriteFile(t.path() / "a.mid", Bytes("a"));
    const CommandResult r = RunCommand(ArchiveFormat::Lzh, "a -y1n1 \"" + (t.path() / "pack.lzh").string() + "\" \"" +
                                                                (t.path() / "a.mid").string() + "\"");
    EXPECT_EQ(r.code, kArchiverCannotRead);
    EXPECT_EQ(test::ReadAll(t.path() / "pack.lzh"), Bytes("not an archive at all"));
}

TEST(PluginFunctions, FindWalksRegularMembersByWildcardAndFillsTheRecord) {
    TempFolder t;
    test::WriteFile(t.path() / "x.zip", test::MakeZip({{"b.mid", "12345", ""}, {"sub/a.MID", "1", ""},
                                                      {"l.mid", "", "/etc/passwd"}, {"c.txt", "t", ""}}));
    ArchiveHandle h = OpenArchiveHandle(ArchiveFormat::Zip, (t.path() / "x.zip").c_str());
    ASSERT_NE(h, nullptr);
    MemberInfo info{};
    std::vector<std::string> found;
    for (int r = FindFirstMember(h, "*.mid", &info); r == 0; r = FindNextMember(h, &info)) found.push_back(info.fileName);
    EXPECT_EQ(found, (std::vector<std::string>{"b.mid", "sub/a.MID"}));
    ASSERT_EQ(FindFirstMember(h, "*.mid", &info), 0);
    EXPECT_EQ(info.originalSize, 5u);
    EXPECT_EQ(FindFirstMember(h, "*.rcp", &info), -1);
    CloseArchiveHandle(h);
    EXPECT_EQ(OpenArchiveHandle(ArchiveFormat::Lzh, (t.path() / "x.zip").c_str()), nullptr);
    EXPECT_EQ(OpenArchiveHandle(ArchiveFormat::Zip, t.path().c_str()), nullptr);
    EXPECT_EQ(FindFirstMember(nullptr, "*", &info), -1);
}

}  // namespace
}  // namespace velmora::archiver
