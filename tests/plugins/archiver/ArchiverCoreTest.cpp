// The archiver engine: the LZH writer read back by libarchive and by lhasa,
// member names, the command lines, and extraction that stays in its folder.

#include "plugins/archiver/ArchiveReader.h"
#include "plugins/archiver/ArchiverCommand.h"
#include "plugins/archiver/ArchiverPlugin.h"
#include "plugins/archiver/LzhWriter.h"
#include "plugins/archiver/MemberNames.h"
#include "tests/plugins/archiver/ArchiveMaker.h"
#include "tests/plugins/archiver/OtherReaders.h"
#include "tests/song/TempFolder.h"
#include "tests/support/KilledWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <map>
#include <set>
#include <random>

namespace velmora::archiver {
namespace {

using test::Bytes;
using test::TestMember;
using test::TempFolder;

// Every member's data as libarchive reads it back.
std::map<std::string, std::string> ReadBack(std::span<const uint8_t> archive, ArchiveFormat format,
                                            VisitResult* result = nullptr) {
    // Collects the members into a map from path to data. Two members with the same path would be
    // appended into one string, so callers that care about duplicates must check for them in
    // another way.
    std::map<std::string, std::string> out;
    const VisitResult r = VisitArchive(archive, format, [&](const StoredMember& m, MemberData& data) {
        // The entry is made before any data is read, so a member without data still appears in the
        // map with an empty string. The round trip of the "empty" case counts on that.
        std::string& s = out[m.path];
        // Reading ends when next() returns false or hands back an empty piece. The map doesn't
        // tell the two apart, so a caller that needs to know how the visit ended passes `result`.
        std::span<const uint8_t> piece;
        while (data.next(piece) && !piece.empty()) s.append(piece.begin(), piece.end());
        return true;
    });
    if (result) *result = r;
    return out;
}

// The five characters of the method follow the first two bytes of the header, so they are bytes 2
// to 6. The member must be at least 7 bytes long.
std::string MethodOf(const std::vector<uint8_t>& member) { return std::string(member.begin() + 2, member.begin() + 7); }

// One input for the round trip, with the method the writer must choose for it: "-lh0-" for data
// kept as it is, "-lh5-" for compressed data.
struct DataCase {
    const char* name;
    std::string data;
    const char* method;
};

// Here `n` is the length of the result in bytes, not the number of copies. Whole copies are added
// until the length is reached, then the end is cut: the 23 bytes of "hello world, hello lh5 " are
// added 17392 times for 400000, which makes 400016, and the last 16 go. `s` must not be empty
// unless `n` is 0, or the loop could not end.
std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    while (out.size() < n) out += s;
    out.resize(n);
    return out;
}

// The C++ standard fixes the sequence mt19937 gives for a seed, so the same arguments make the
// same bytes on every platform and a failure can be repeated.
std::string Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Far and long matches: a random block repeated just inside the window, and
// runs of 256 and more equal bytes.
std::string FarMatches() {
    // The lh5 window is 8192 bytes, so a copy that follows directly is found 8180 bytes back, 12
    // short of the limit. Random bytes hardly repeat within the block itself, so the savings here
    // come from the far matches.
    const std::string block = Random(8180, 7);
    // The last 300 bytes repeat the start of the block once more, but too far away: the third copy
    // begins at 16360 and these bytes at 27590, a distance of 11230. The writer must not refer
    // back to it, and a window check that is wrong would show up as wrong data.
    return block + block + block + std::string(3000, 'x') + Random(50, 8) + block.substr(0, 300);
}

class Lh5RoundTrip : public testing::TestWithParam<DataCase> {};

// Writes one member, checks which method was picked, then compares what libarchive decodes with
// the input.
TEST_P(Lh5RoundTrip, LibarchiveReadsBackEveryByte) {
    const DataCase& c = GetParam();
    LzhInput in{"song.mid", Bytes(c.data), 1700000000};
    const std::vector<uint8_t> member = WriteLzhMember(in);
    EXPECT_EQ(MethodOf(member), c.method);
    std::vector<uint8_t> archive = member;
    // WriteLzhMember gives the member alone. The zero byte stands where the next header's size
    // would begin and so ends the archive.
    archive.push_back(0);
    VisitResult r{};
    const auto back = ReadBack(archive, ArchiveFormat::Lzh, &r);
    EXPECT_EQ(r, VisitResult::Done);
    ASSERT_EQ(back.count("song.mid"), 1u);
    // The strings are compared inside EXPECT_TRUE, so a mismatch prints two sizes and not up to
    // 400000 bytes of data.
    EXPECT_TRUE(back.at("song.mid") == c.data) << "sizes " << back.at("song.mid").size() << " " << c.data.size();
}

// Empty input, a single byte and random bytes gain nothing from compression and must come out
// stored. The other cases must shrink, which forces them through the lh5 encoder. The last
// argument turns the case name into the test name, so names must be unique and made of letters,
// digits and underscores.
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

// Data of a few byte values far apart: the character table's code lengths
// then hold runs of unused lengths of every size between the used ones, and
// each size has its own way of being written (single zeros, a counted run of
// 3..18, a longer run of 20 and more, 19 as one zero and a run of 18). One
// value used far more than the other skews the codes as well.
struct Alphabet {
    std::string name;
    // The first symbol is the frequent one, so the order matters: {'A', 'U'} and {'U', 'A'} give
    // different codes.
    std::vector<uint8_t> symbols;
};

// Makes 6000 bytes in which the first symbol takes about nine places in ten and the others share
// the rest. `symbols` must hold at least one value.
std::string SkewedData(const std::vector<uint8_t>& symbols, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(6000, '\0');
    for (char& c : s) {
        const uint32_t pick = rng() % 100;
        // Picks 0 to 89 give the first symbol. With three symbols, pick 93 gives index 1 + 93 % 2
        // = 2 and pick 94 gives index 1. The test for a single symbol must come before the modulo,
        // which would otherwise divide by zero.
        c = static_cast<char>(symbols[pick < 90 || symbols.size() == 1 ? 0 : 1 + pick % (symbols.size() - 1)]);
    }
    return s;
}

// Runs once while the test suite is set up; each entry becomes a test of its own, named after the
// alphabet.
std::vector<Alphabet> SkewedAlphabets() {
    std::vector<Alphabet> cases = {{"only_A_and_U", {'A', 'U'}}, {"U_mostly_then_A", {'U', 'A'}},
                                   {"nul_and_FF", {0x00, 0xFF}}, {"three_far_apart", {0x00, 0x14, 0xFF}},
                                   {"one_value", {'Q'}}};
    // A gap of g leaves g - 1 unused values between the two symbols. So 19, 20 and 21 give runs of
    // 18, 19 and 20, on both sides of the point where the way of writing changes, and 1 gives
    // neighbours with no run at all. The largest, 'A' + 41 = 106, still fits a byte.
    for (int gap : {1, 2, 3, 4, 17, 18, 19, 20, 21, 22, 39, 40, 41})
        cases.push_back({"A_and_gap_" + std::to_string(gap), {'A', static_cast<uint8_t>('A' + gap)}});
    return cases;
}

// GoogleTest finds this overload through the argument's namespace and prints the name in place of
// a dump of the object's bytes.
void PrintTo(const Alphabet& a, std::ostream* os) { *os << a.name; }

class SkewedAlphabetRoundTrip : public testing::TestWithParam<Alphabet> {};

// Two independent decoders read the same archive, so an error in the code tables that one of them
// tolerates can still be caught by the other.
TEST_P(SkewedAlphabetRoundTrip, LibarchiveAndLhasaReadBackEveryByte) {
    const Alphabet& c = GetParam();
    const std::string data = SkewedData(c.symbols, 5);
    const std::vector<uint8_t> member = WriteLzhMember(LzhInput{"s.bin", Bytes(data), 1700000000});
    // If the writer stored the data instead, no code tables would be written and the rest of the
    // test would say nothing about them.
    EXPECT_EQ(MethodOf(member), "-lh5-");
    std::vector<uint8_t> archive = member;
    archive.push_back(kLzhEndMark);
    VisitResult r{};
    const auto back = ReadBack(archive, ArchiveFormat::Lzh, &r);
    EXPECT_EQ(r, VisitResult::Done);
    ASSERT_EQ(back.count("s.bin"), 1u);
    EXPECT_TRUE(back.at("s.bin") == data) << "libarchive read " << back.at("s.bin").size() << " bytes";

    TempFolder t;
    test::WriteFile(t.path() / "s.lzh", archive);
    const auto lhasa = test::LhasaExtract(t.path() / "s.lzh", t.path() / "out");
    // Skipping comes after the libarchive checks, so those have run, and their failures count,
    // even where lhasa is missing.
    if (!lhasa) GTEST_SKIP() << "lhasa is not installed";
    ASSERT_EQ(lhasa->size(), 1u) << lhasa->back().first;
    EXPECT_EQ(lhasa->front().first, "s.bin");
    EXPECT_TRUE(lhasa->front().second == data) << "lhasa read " << lhasa->front().second.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Alphabets, SkewedAlphabetRoundTrip, testing::ValuesIn(SkewedAlphabets()),
                         [](const auto& info) { return info.param.name; });

TEST(LzhWriter, HeaderSizeNeverLooksLikeTheEndMark) {
    // Names of every length: some header sizes would end in a zero byte.
    for (size_t len = 1; len <= 255; ++len) {
        // The name is exactly `len` bytes long and ends in "m": length 1 gives "m", length 3 gives
        // "nnm".
        const std::string name = std::string(len - 1, 'n') + "m";
        std::vector<uint8_t> archive = WriteLzhArchive(std::vector<LzhInput>{{name, Bytes("abcabcabc"), 0}});
        // The header size is stored low byte first, and a reader takes a first byte of zero as the
        // end of the archive. A header of 256 bytes would begin 00 01 and hide its member, so no
        // size may be a multiple of 256.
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
        // The data repeats the name in UTF-8, so it can't bring the CP932 bytes searched for below
        // into the archive.
        for (const std::string& n : c.names) inputs.push_back({n, Bytes("data of " + n), 0});
        const std::vector<uint8_t> archive = WriteLzhArchive(inputs);
        // These are the CP932 bytes of "曲.mid". Finding them in the raw archive shows which
        // encoding the name was stored in, which the decoded names would not show. The case of
        // "plain.mid" expects false simply because that name has no such character.
        const std::vector<uint8_t> cp932 = Bytes("\x8B\xC8.mid");
        EXPECT_EQ(std::search(archive.begin(), archive.end(), cp932.begin(), cp932.end()) != archive.end(), c.shiftJis);
        const auto back = ReadBack(archive, ArchiveFormat::Lzh);
        ASSERT_EQ(back.size(), c.names.size()) << c.names[0] << " " << c.names.back();
        for (const std::string& n : c.names) EXPECT_EQ(back.count(n), 1u) << n;
    }
}

// Names of every kind go into one archive in one code page, and every reader
// lists every member by the same name: ours, libarchive with and without the
// CP932 name option, and lhasa.
struct NameSet {
    const char* label;
    std::vector<std::string> names;     // as given (a name of raw CP932 bytes included)
    std::vector<std::string> readBack;  // as every reader gives them
};

void PrintTo(const NameSet& n, std::ostream* os) { *os << n.label << " (" << n.names.size() << " names)"; }

class NamesThroughEveryReader : public testing::TestWithParam<NameSet> {};

TEST_P(NamesThroughEveryReader, EveryMemberIsListedByEveryReader) {
    const NameSet& c = GetParam();
    std::vector<LzhInput> inputs;
    // The member's index goes into its data, so no two members have the same contents. The lhasa
    // check below relies on this.
    for (size_t k = 0; k < c.names.size(); ++k) inputs.push_back({c.names[k], Bytes("song " + std::to_string(k)), 0});
    TempFolder t;
    const auto path = t.path() / "names.lzh";
    test::WriteFile(path, WriteLzhArchive(inputs));

    std::vector<std::string> ours;
    const ArchiveListing listing = ListArchive(path.string(), ArchiveFormat::Lzh);
    EXPECT_FALSE(listing.damaged);
    for (const StoredMember& m : listing.members) ours.push_back(m.path);
    // The vectors are compared in order, so the listing must keep the order in which the members
    // were given.
    EXPECT_EQ(ours, c.readBack);
    // The names must come out the same with the character set option and without it. Where
    // BsdtarNames gives no result, the comparison is left out.
    for (const bool option : {false, true}) {
        const auto bsdtar = test::BsdtarNames(path, option);
        if (bsdtar) {
            EXPECT_EQ(*bsdtar, c.readBack) << (option ? "with" : "without") << " hdrcharset=CP932";
        }
    }
    const auto lhasa = test::LhasaExtract(path, t.path() / "out");
    // A plain return rather than a skip: the test then passes on what the other readers showed.
    if (!lhasa) return;
    // lhasa's files are judged by number and contents, not by name. If two members were unpacked
    // to the same file name, one would overwrite the other and both counts would fall short.
    std::set<std::string> contents;
    for (const auto& [name, bytes] : *lhasa) contents.insert(bytes);
    EXPECT_EQ(lhasa->size(), c.names.size()) << lhasa->back().first;
    EXPECT_EQ(contents.size(), c.names.size());
}

std::vector<NameSet> NameSets() {
    // The two lists of a set run in parallel, and differ only where a name is given as raw CP932
    // bytes, which must come back as UTF-8.
    std::vector<NameSet> sets = {
        {"ascii", {"a.mid", "-intro.mid", "B.MID"}, {"a.mid", "-intro.mid", "B.MID"}},
        {"cp932_forms", {"曲.mid", "ソ.mid", "ｱｲｳ.mid", "a.mid"}, {"曲.mid", "ソ.mid", "ｱｲｳ.mid", "a.mid"}},
        // The wave dash goes into CP932 but comes back as a full-width tilde.
        {"one_way_into_cp932", {"愛〜.mid", "a.mid"}, {"愛〜.mid", "a.mid"}},
        {"raw_cp932_bytes", {"\x8B\xC8\x95\x5C.mid", "b.mid"}, {"曲表.mid", "b.mid"}},
        {"utf8_only_with_raw_cp932", {"한.mid", "\x8B\xC8\x95\x5C.mid", "曲.mid", "é.mid"}, {"한.mid", "曲表.mid", "曲.mid", "é.mid"}},
    };
    // A list of 22 songs: most have CP932 forms, some exist only in UTF-8,
    // one name is raw CP932 bytes.
    NameSet many{"twenty_two_mixed", {}, {}};
    // Of the 22 names, k = 1, 6, 11, 16 and 21 are Hangul, k = 2, 7, 12 and 17 begin with "曲", and
    // the other 13 start out as plain ASCII. The number in the name keeps them distinct.
    for (int k = 0; k < 22; ++k) {
        std::string name = k % 5 == 1 ? "한국" + std::to_string(k) + ".mid"
                         : k % 5 == 2 ? "曲" + std::to_string(k) + ".mid"
                                      : "song" + std::to_string(k) + ".mid";
        std::string shown = name;
        // 13 % 5 is 3, so this replaces one of the plain names. The second byte of the character,
        // 0x5C, is also the code of the backslash and must not be taken for a folder separator.
        if (k == 13) {
            name = "\x83\x5C" + std::to_string(k) + ".mid";  // "ソ" in CP932
            shown = "ソ" + std::to_string(k) + ".mid";
        }
        many.names.push_back(name);
        many.readBack.push_back(shown);
    }
    sets.push_back(many);
    return sets;
}

INSTANTIATE_TEST_SUITE_P(Names, NamesThroughEveryReader, testing::ValuesIn(NameSets()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ArchiveReader, ADamagedArchiveKeepsItsUtf8NamesUpToTheDamage) {
    // Hangul has no CP932 form, so the names are stored as UTF-8.
    std::vector<uint8_t> archive = WriteLzhArchive(std::vector<LzhInput>{
        {"한a.mid", Bytes("a"), 0}, {"한b.mid", Bytes("b"), 0}, {"한c.mid", Bytes("c"), 0}});
    // Break the third header's CRC.
    size_t at = 0;
    // Steps over two members to reach the third header. Each step is the header size, kept low
    // byte first in bytes 0 and 1, plus 1 for the single byte of data.
    for (int k = 0; k < 2; ++k) at += static_cast<size_t>(archive[at] | (archive[at + 1] << 8)) + 1;
    // Bytes 27 and 28 hold the header CRC. Inverting one byte of it is certain to change the
    // value, while the fields the CRC covers stay as they were.
    archive[at + 27] ^= 0xFF;
    const ArchiveListing listing = ListArchive(archive, ArchiveFormat::Lzh);
    // The damage must be reported, yet the two members before it stay in the list with their names
    // properly decoded.
    EXPECT_TRUE(listing.damaged);
    ASSERT_EQ(listing.members.size(), 2u);
    EXPECT_EQ(listing.members[0].path, "한a.mid");
    EXPECT_EQ(listing.members[1].path, "한b.mid");
}

// The shell's `command -v` succeeds only for a command it can find, so nothing is started just to
// see whether it exists.
bool Have(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(LzhWriter, LhasaExtractsEveryMemberBitForBit) {
    if (!Have("lhasa")) GTEST_SKIP() << "lhasa is not installed";
    TempFolder t;
    // The mix takes in both methods: long repeats, far matches and zeros that compress, and a
    // short random file that does not.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.mid", test::SongLikeBytes(45000, 11)}, {"b.txt", Repeat("line of a document\r\n", 9000)},
        {"far.bin", FarMatches()}, {"zeros.bin", std::string(70000, '\0')}, {"noise.bin", Random(3000, 2)}};
    std::vector<LzhInput> inputs;
    for (const auto& [name, data] : files) inputs.push_back({name, Bytes(data), 1700000000});
    test::WriteFile(t.path() / "x.lzh", WriteLzhArchive(inputs));
    std::filesystem::create_directory(t.path() / "out");
    // First unpacks inside "out", then goes back up and lets lhasa test the archive as well. The
    // steps are joined with &&, so a failure in one of them makes the whole command fail.
    const std::string cmd = "cd '" + (t.path() / "out").string() + "' && lhasa -xq ../x.lzh >/dev/null 2>&1 && cd .. && lhasa -tq x.lzh >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const auto& [name, data] : files) {
        const std::vector<uint8_t> got = test::ReadAll(t.path() / "out" / name);
        EXPECT_TRUE(got == Bytes(data)) << name;
    }
}

TEST(ArchiveReader, ListsWhatLhaWrote) {
    TempFolder t;
    if (!test::LhaCanCreate(t.path())) GTEST_SKIP() << "no lha that can create archives is installed";
    test::WriteFile(t.path() / "b.mid", Bytes(test::SongLikeBytes(9000, 4)));
    test::WriteFile(t.path() / "a.txt", Bytes("notes"));
    // The files are named out of alphabetical order, b.mid before a.txt, so the checks by index
    // below also show that the listing follows the archive and doesn't sort.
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
    // Both uses of 0x5C in one name: the first stands alone and becomes "/", the second is the
    // trail byte of "ソ" and stays part of the character.
    EXPECT_EQ(DecodeMemberPath("\x8B\xC8\\\x83\x5C.MID"), "曲/ソ.MID");
    EXPECT_EQ(DecodeMemberPath("曲.mid"), "曲.mid");  // UTF-8 stays
    EXPECT_EQ(BaseNameOf("sub/dir/x.mid"), "x.mid");
    EXPECT_EQ(BaseNameOf("../x.mid"), "x.mid");
    EXPECT_EQ(BaseNameOf("/etc/x.mid"), "x.mid");
    // An empty result says that no file name can be had from the path: the last part is "..",
    // there is nothing after the slash, or the name is 256 bytes long.
    EXPECT_EQ(BaseNameOf("sub/.."), "");
    EXPECT_EQ(BaseNameOf("sub/"), "");
    EXPECT_EQ(BaseNameOf(std::string(256, 'a')), "");
}

TEST(MemberNames, Wildcards) {
    struct Case { const char* pattern; const char* name; bool match; };
    // The cases fix these rules: letters match in either case, "?" needs exactly one character,
    // "*" also matches nothing, and "*.*" matches a name without a dot, as on DOS and Windows. In
    // "*.mid" the dot does count, so "mid" alone fails.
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
    // Spaces in a row separate words without making empty ones; a pair of quotes with nothing
    // inside does make an empty word.
    EXPECT_EQ(SplitCommandLine("  a  \"\"  x"), (V{"a", "", "x"}));
    // Quotes may open and close in the middle of a word. They are dropped, and the space between
    // them stays.
    EXPECT_EQ(SplitCommandLine("x\"y z\"w"), (V{"xy zw"}));
    EXPECT_EQ(SplitCommandLine(""), V{});
}

TEST(CommandLine, AQuotedNameBeginningWithADashIsAName) {
    using W = std::vector<std::pair<std::string, bool>>;
    W words;
    // The text alone can't tell a switch from a name, because the quotes are gone by then. The
    // flag keeps that knowledge, and it is set even when just a part of the word was quoted, as in
    // -"b".
    for (const CommandWord& w : SplitCommandWords("e -y1n1 \"-a.mid\" -\"b\" \"\"")) words.emplace_back(w.text, w.quoted);
    EXPECT_EQ(words, (W{{"e", false}, {"-y1n1", false}, {"-a.mid", true}, {"-b", true}, {"", true}}));

    TempFolder t;
    // Names that look just like switches; "-y1n1" is even the very switch used in the LZH command
    // below.
    const std::vector<TestMember> members = {{"-intro.mid", "intro", ""}, {"-y1n1", "odd", ""}, {"--", "dashes", ""}};
    for (const bool lzh : {true, false}) {
        const auto archive = t.path() / (lzh ? "x.lzh" : "x.zip");
        test::WriteFile(archive, lzh ? test::MakeLzh(members) : test::MakeZip(members));
        const auto out = t.path() / (lzh ? "lzh" : "zip");
        std::filesystem::create_directory(out);
        // The two formats take different command lines, but in both the archive, the folder and
        // the names are quoted. Taken as switches, the three names would not be extracted and the
        // files checked below would be missing.
        const std::string command = std::string(lzh ? "e -y1n1 " : "-x --i -qq -o ") + "\"" + archive.string() +
                                    "\" \"" + out.string() + "/\" \"-intro.mid\" \"-y1n1\" \"--\"";
        const CommandResult r = RunCommand(lzh ? ArchiveFormat::Lzh : ArchiveFormat::Zip, command);
        EXPECT_EQ(r.code, kArchiverOk) << r.message;
        EXPECT_EQ(test::ReadAll(out / "-intro.mid"), Bytes("intro")) << lzh;
        EXPECT_EQ(test::ReadAll(out / "-y1n1"), Bytes("odd")) << lzh;
        EXPECT_EQ(test::ReadAll(out / "--"), Bytes("dashes")) << lzh;
    }
}

TEST(CommandLine, NonsenseIsRefused) {
    EXPECT_EQ(RunCommand(ArchiveFormat::Lzh, "").code, kArchiverBadCommand);
    EXPECT_EQ(RunCommand(ArchiveFormat::Lzh, "q -y1n1 \"/x.lzh\"").code, kArchiverBadCommand);
    // A known command with an archive but no files to add is as bad as an unknown one.
    EXPECT_EQ(RunCommand(ArchiveFormat::Lzh, "a -y1n1 \"/x.lzh\"").code, kArchiverBadCommand);
    EXPECT_EQ(RunCommand(ArchiveFormat::Zip, "-x --i -qq -o").code, kArchiverBadCommand);
    // This line is well formed, so the error is about the archive and not about the command.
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
    // The absolute path lies inside the temporary folder, so a member that did escape would land
    // where the test can see it.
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
    // "old.mid" already stands in the work folder as a link to a file outside. Opening it for
    // writing would follow the link and overwrite that file.
    std::filesystem::create_symlink(outside / "target.mid", work / "old.mid");

    const CommandResult r = ExtractMembers(archive.string(), GetParam(), work, {"*.mid"});
    // The run as a whole reports the unsafe member, although four of the five members are written.
    EXPECT_EQ(r.code, kArchiverUnsafeMember) << r.message;
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(work)) {
        names.insert(e.path().filename().string());
        EXPECT_TRUE(e.is_regular_file() && !e.is_symlink()) << e.path();
        // lstat looks at the entry itself and not at what a link leads to. The mode must be 0600,
        // while the members in the ZIP carry 0644, so the archive does not decide the permissions.
        struct stat st {};
        ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << e.path();
    }
    // The exact set matters: "link.mid" must be absent, and the folders of "sub/deep/in.mid" must
    // not have been made.
    EXPECT_EQ(names, (std::set<std::string>{"up.mid", "abs.mid", "in.mid", "old.mid"}));
    EXPECT_EQ(test::ReadAll(work / "old.mid"), Bytes("NEW"));
    EXPECT_EQ(test::ReadAll(outside / "target.mid"), Bytes("TARGET"));
    // The file the link member points to still has its old contents, so nothing was written
    // through that link.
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
        // The refusal concerns one member only. Its name is given in the message, no partial file
        // remains, and the member after it is still extracted.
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
    // The original size is in bytes 11 to 14, low byte first: 0x12C00000 is written as 00 00 C0
    // 12.
    for (int i = 0; i < 4; ++i) archive[11 + i] = static_cast<uint8_t>(claimed >> (8 * i));
    // The CRC covers its own two bytes as zeros, so they must be cleared before it is computed.
    // With a wrong CRC the archive would count as damaged and the size limit would not be reached.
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
        // The 5000 bytes of data make up nearly the whole file, so its middle lies in the data and
        // not in a header. One flipped bit is enough to change the CRC.
        archive[archive.size() / 2] ^= 0x10;
        const auto path = t.path() / (lzh ? "c.lzh" : "c.zip");
        test::WriteFile(path, archive);
        const CommandResult r = ExtractMembers(path.string(), lzh ? ArchiveFormat::Lzh : ArchiveFormat::Zip, t.path(), {"r.mid"});
        EXPECT_EQ(r.code, kArchiverDamaged) << lzh;
        // Both rounds extract to the same path, so a file left by the first would also make the
        // second fail.
        EXPECT_FALSE(std::filesystem::exists(t.path() / "r.mid")) << lzh;
    }
}

TEST(Extraction, OneCommandWritesAtMost4096Files) {
    TempFolder t;
    std::vector<TestMember> members;
    // Four members more than the limit, each with its own name, so the number of files is also the
    // number of members written.
    for (int i = 0; i < 4100; ++i) members.push_back({"p" + std::to_string(i) + ".png", "x", ""});
    test::WriteFile(t.path() / "many.zip", test::MakeZip(members));
    // A folder of its own keeps the archive out of the count below.
    std::filesystem::create_directory(t.path() / "out");
    const CommandResult r = ExtractMembers((t.path() / "many.zip").string(), ArchiveFormat::Zip, t.path() / "out", {"*.png"});
    // Going over the limit is reported as an error, but the 4096 files written before that stay.
    EXPECT_EQ(r.code, kArchiverTooLarge);
    const auto written = std::distance(std::filesystem::directory_iterator(t.path() / "out"), std::filesystem::directory_iterator());
    EXPECT_EQ(written, 4096);
}

TEST(Extraction, ANamedMemberIsWrittenUnderTheNameAskedFor) {
    TempFolder t;
    // The archive spells the first name in capitals. It is asked for as "Song.txt" and must be
    // found regardless of case and written in the spelling of the request.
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
    // The stage is emptied before the second run, so "a.mid" can reach the final archive only from
    // the old one.
    std::filesystem::remove_all(stage);
    std::filesystem::create_directory(stage);
    // The name differs from the stored "b.mid" only in case, so it replaces that member and brings
    // its own spelling along.
    test::WriteFile(stage / "B.MID", Bytes("second b"));
    test::WriteFile(stage / "c.mid", Bytes("c"));
    ASSERT_EQ(RunCommand(ArchiveFormat::Lzh, "a -y1n1 \"" + archive + "\" \"" + stage.string() + "/*.*\"").code, kArchiverOk);

    const std::vector<uint8_t> bytes = test::ReadAll(archive);
    const auto back = ReadBack(bytes, ArchiveFormat::Lzh);
    // Three members and not four: the kept "a.mid", the replaced "B.MID" and the new "c.mid".
    // Because the map is keyed by exact path, a leftover "b.mid" would be counted here.
    EXPECT_EQ(back.size(), 3u);
    EXPECT_EQ(back.at("a.mid"), test::SongLikeBytes(20000, 1));
    EXPECT_EQ(back.at("B.MID"), "second b");
    EXPECT_EQ(back.at("c.mid"), "c");
    for (const auto& e : std::filesystem::directory_iterator(t.path()))
        EXPECT_EQ(e.path().filename().string().find(".part-"), std::string::npos) << "temporary file left behind";
}

// What stands at the archive's name decides where a new archive goes: a
// file is replaced keeping its mode, a link to a regular file is written
// through; anything else is refused and left as it was.
struct TargetCase {
    const char* name;
    // Puts something, or nothing, at dir / "pack.lzh" before the command runs. It is a plain
    // function pointer, so the lambdas in the table can't capture anything.
    void (*setup)(const std::filesystem::path& dir);
    // True when the command must succeed, false when it must refuse and change nothing.
    bool written;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

// Holds a member of the same name as the one added later, with other data, so a merge can be told
// from a replacement. The mode is set with chmod after writing because the umask does not affect
// chmod.
void OldArchive(const std::filesystem::path& p) {
    test::WriteFile(p, test::MakeLzh({{"old.mid", "old", ""}, {"new.mid", "older new", ""}}));
    ::chmod(p.c_str(), 0640);
}

const TargetCase kTargets[] = {
    {"nothing_there", [](const std::filesystem::path&) {}, true},
    {"an_old_archive", [](const std::filesystem::path& d) { OldArchive(d / "pack.lzh"); }, true},
    {"a_link_to_an_archive",
     [](const std::filesystem::path& d) {
         std::filesystem::create_directory(d / "real");
         OldArchive(d / "real" / "old.lzh");
         // A relative target is resolved from the folder the link is in, so this leads to d /
         // "real" / "old.lzh".
         std::filesystem::create_symlink("real/old.lzh", d / "pack.lzh");
     },
     true},
    {"a_link_to_nothing", [](const std::filesystem::path& d) { std::filesystem::create_symlink("gone.lzh", d / "pack.lzh"); },
     false},
    {"a_folder", [](const std::filesystem::path& d) { std::filesystem::create_directory(d / "pack.lzh"); }, false},
    {"a_link_to_a_folder",
     [](const std::filesystem::path& d) {
         std::filesystem::create_directory(d / "real");
         std::filesystem::create_directory_symlink("real", d / "pack.lzh");
     },
     false},
    {"a_fifo", [](const std::filesystem::path& d) { ASSERT_EQ(::mkfifo((d / "pack.lzh").c_str(), 0600), 0); }, false},
    {"a_link_to_a_device", [](const std::filesystem::path& d) { std::filesystem::create_symlink("/dev/null", d / "pack.lzh"); },
     false},
};

class NewArchiveTarget : public testing::TestWithParam<TargetCase> {};

TEST_P(NewArchiveTarget, ReplacesAFileOrItsLinkTargetAndRefusesTheRest) {
    const TargetCase& c = GetParam();
    TempFolder t;
    c.setup(t.path());
    const auto archive = t.path() / "pack.lzh";
    struct stat before {};
    // lstat sees a link as a link, and a link to nothing still counts as existing. `before` starts
    // out zeroed and is compared later only where something was there.
    const bool existed = ::lstat(archive.c_str(), &before) == 0;
    test::WriteFile(t.path() / "new.mid", Bytes("new"));
    // The switch -replace drops the old members; without it, "a" keeps them, as the test of adding
    // shows.
    const CommandResult r = RunCommand(ArchiveFormat::Lzh, "a -y1n1 -replace \"" + archive.string() + "\" \"" +
                                                                (t.path() / "new.mid").string() + "\"");
    struct stat after {};
    const bool exists = ::lstat(archive.c_str(), &after) == 0;
    if (!c.written) {
        EXPECT_EQ(r.code, kArchiverCannotWrite) << r.message;
        ASSERT_EQ(exists, existed);
        EXPECT_EQ(after.st_mode, before.st_mode);
        // The same inode means that the entry itself is still there and was not removed and made
        // anew with the same type.
        EXPECT_EQ(after.st_ino, before.st_ino);
        // In the case of a link to a folder, an archive written through the link would turn up in
        // "real".
        if (std::filesystem::exists(t.path() / "real")) {
            EXPECT_TRUE(std::filesystem::is_empty(t.path() / "real"));
        }
        return;
    }
    ASSERT_EQ(r.code, kArchiverOk) << r.message;
    const bool link = existed && S_ISLNK(before.st_mode);
    EXPECT_EQ(S_ISLNK(after.st_mode), link) << "a link stays a link";
    // With a link, the new archive must be at the link's target; otherwise it is at the name given
    // in the command.
    const std::filesystem::path written = link ? t.path() / "real" / "old.lzh" : archive;
    const auto back = ReadBack(test::ReadAll(written), ArchiveFormat::Lzh);
    // The whole map is compared: "old.mid" must be gone, and "new.mid" must hold the new data and
    // not "older new".
    EXPECT_EQ(back, (std::map<std::string, std::string>{{"new.mid", "new"}})) << "the old members are gone";
    struct stat st {};
    ASSERT_EQ(::stat(written.c_str(), &st), 0);
    // With nothing there before, there is no mode to keep, so none is checked.
    if (existed) {
        EXPECT_EQ(st.st_mode & 07777, 0640u) << "the old file's mode is kept";
    }
    // The search goes into subfolders because with a link the archive is written inside "real",
    // and a temporary file could be left there too.
    for (const auto& e : std::filesystem::recursive_directory_iterator(t.path()))
        EXPECT_EQ(e.path().filename().string().find(".part-"), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(Targets, NewArchiveTarget, testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AddToLzh, OldMembersBeyondTheTotalLimitAreNotReadBack) {
    TempFolder t;
    // Two members that each claim 200 MiB: within the limit one by one, far
    // beyond it together.
    std::vector<uint8_t> archive = test::MakeLzh({{"a.mid", "a", ""}, {"b.mid", "b", ""}});
    // Only the claimed original size changes. The packed sizes and header sizes, from which the
    // offsets are worked out, stay as they are, so the archive can still be walked. Together the
    // two claims make 400 MiB.
    for (size_t at : test::HeaderOffsets(archive)) test::ClaimOriginalSize(archive, at, 200u << 20);
    test::WriteFile(t.path() / "pack.lzh", archive);
    test::WriteFile(t.path() / "c.mid", Bytes("c"));
    // Called without a write mode, AddToLzh keeps the old members and so has to read them back,
    // which is where the total limit applies.
    const CommandResult r = AddToLzh((t.path() / "pack.lzh").string(), {(t.path() / "c.mid").string()});
    EXPECT_EQ(r.code, kArchiverTooLarge) << r.message;
    // The refusal must come before the archive is touched: it is still the same, byte for byte.
    EXPECT_EQ(test::ReadAll(t.path() / "pack.lzh"), archive);
}

TEST(AddToLzh, AKilledWriteLeavesTheOldArchiveAndNothingElse) {
    TempFolder t;
    const std::vector<uint8_t> old = test::MakeLzh({{"old.mid", "old", ""}});
    test::WriteFile(t.path() / "pack.lzh", old);
    std::filesystem::create_directory(t.path() / "songs");
    test::WriteFile(t.path() / "songs" / "big.mid", Bytes(test::SongLikeBytes(60000, 4)));
    // This must hold before the checks below mean anything, since they are about a write that was
    // cut short.
    ASSERT_TRUE(test::KilledWhileWriting(
        4096, [&] { AddToLzh((t.path() / "pack.lzh").string(), {(t.path() / "songs" / "big.mid").string()}, LzhWrite::Replace); }));
    EXPECT_EQ(test::ReadAll(t.path() / "pack.lzh"), old);
    // The count doesn't go into subfolders, so the two entries are "pack.lzh" and the folder
    // "songs". A part file next to the archive would be a third.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.path()), {}), 2) << "a half archive was left";
}

TEST(AddToLzh, PartFilesOfKilledRunsGoAtTheNextWriteAndNothingElse) {
    TempFolder t;
    const pid_t child = ::fork();
    // _exit ends the child without running exit handlers or flushing buffers copied from the test
    // process.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    // Until it is waited for, an ended child still holds its process id and would pass for a
    // living process.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // a process that is gone
    const std::string dead = std::to_string(child), alive = std::to_string(::getpid());
    // The part files carry the archive's name, the id of the process that wrote them and a number,
    // which is how a later run can tell whether the writer is still there.
    const auto part = [&](const std::string& pid, const std::string& n) { return t.path() / ("pack.lzh.part-" + pid + "-" + n); };
    // Of the files made here only this one may be removed: it belongs to this archive, its process
    // is gone, it ends in a number and it is a regular file. The others each break one of these
    // conditions.
    test::WriteFile(part(dead, "0"), Bytes("half"));
    test::WriteFile(part(alive, "7"), Bytes("being written"));
    test::WriteFile(t.path() / "victim.mid", Bytes("victim"));
    std::filesystem::create_symlink(t.path() / "victim.mid", part(dead, "1"));
    test::WriteFile(t.path() / ("other.lzh.part-" + dead + "-0"), Bytes("another archive's"));
    test::WriteFile(t.path() / ("pack.lzh.part-" + dead + "-x"), Bytes("not our name"));
    test::WriteFile(t.path() / "new.mid", Bytes("new"));
    ASSERT_EQ(AddToLzh((t.path() / "pack.lzh").string(), {(t.path() / "new.mid").string()}, LzhWrite::Replace).code, kArchiverOk);
    EXPECT_FALSE(std::filesystem::exists(part(dead, "0")));
    EXPECT_TRUE(std::filesystem::exists(part(alive, "7")));
    // The link has a name that matches, but it is not a regular file, so it stays. is_symlink
    // looks at the link itself, and the next line shows that the file behind it was not touched.
    EXPECT_TRUE(std::filesystem::is_symlink(part(dead, "1")));
    EXPECT_EQ(test::ReadAll(t.path() / "victim.mid"), Bytes("victim"));
    EXPECT_TRUE(std::filesystem::exists(t.path() / ("other.lzh.part-" + dead + "-0")));
    EXPECT_TRUE(std::filesystem::exists(t.path() / ("pack.lzh.part-" + dead + "-x")));
}

TEST(AddToLzh, AnUnreadableExistingArchiveIsLeftAsItWas) {
    TempFolder t;
    test::WriteFile(t.path() / "pack.lzh", Bytes("not an archive at all"));
    test::WriteFile(t.path() / "a.mid", Bytes("a"));
    const CommandResult r = RunCommand(ArchiveFormat::Lzh, "a -y1n1 \"" + (t.path() / "pack.lzh").string() + "\" \"" +
                                                                (t.path() / "a.mid").string() + "\"");
    // Adding has to read the old members first. When that fails, the command gives up and doesn't
    // put a new archive in place of a file it can't understand.
    EXPECT_EQ(r.code, kArchiverCannotRead);
    EXPECT_EQ(test::ReadAll(t.path() / "pack.lzh"), Bytes("not an archive at all"));
}

TEST(PluginFunctions, FindWalksRegularMembersByWildcardAndFillsTheRecord) {
    TempFolder t;
    // Two regular members match "*.mid", one of them in a folder and in capitals. The link matches
    // by name but must be left out, and "c.txt" fails the wildcard.
    test::WriteFile(t.path() / "x.zip", test::MakeZip({{"b.mid", "12345", ""}, {"sub/a.MID", "1", ""},
                                                      {"l.mid", "", "/etc/passwd"}, {"c.txt", "t", ""}}));
    ArchiveHandle h = OpenArchiveHandle(ArchiveFormat::Zip, (t.path() / "x.zip").c_str());
    ASSERT_NE(h, nullptr);
    MemberInfo info{};
    std::vector<std::string> found;
    // 0 means that a member was found and `info` was filled; any other result ends the walk. The
    // wildcard is given just once, so the handle has to remember it for FindNextMember.
    for (int r = FindFirstMember(h, "*.mid", &info); r == 0; r = FindNextMember(h, &info)) found.push_back(info.fileName);
    EXPECT_EQ(found, (std::vector<std::string>{"b.mid", "sub/a.MID"}));
    // After the walk has reached its end, a new FindFirstMember on the same handle starts over at
    // "b.mid", whose data is 5 bytes long.
    ASSERT_EQ(FindFirstMember(h, "*.mid", &info), 0);
    EXPECT_EQ(info.originalSize, 5u);
    EXPECT_EQ(FindFirstMember(h, "*.rcp", &info), -1);
    CloseArchiveHandle(h);
    // A file of the other format, and a folder in place of a file, give a null handle. Searching
    // with a null handle reports no member, with the same -1 as a wildcard that matches nothing.
    EXPECT_EQ(OpenArchiveHandle(ArchiveFormat::Lzh, (t.path() / "x.zip").c_str()), nullptr);
    EXPECT_EQ(OpenArchiveHandle(ArchiveFormat::Zip, t.path().c_str()), nullptr);
    EXPECT_EQ(FindFirstMember(nullptr, "*", &info), -1);
}

}  // namespace
}  // namespace velmora::archiver
