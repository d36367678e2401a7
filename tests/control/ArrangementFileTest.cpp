/*
 * Checks how the text of an arrangement file becomes a set with a name, four switches and a
 * program map, and how such a set reaches the filter. A table of texts runs through one
 * parameterised test, which compares the switches and programs 1 to 128 with what the case
 * expects. Separate tests cover the limits on items and entries, the number reader behind odd
 * numeric input, and the loading of whole folders. The folder tests write real files below a
 * temporary folder and depend on the order in which the two folders are passed.
 */
#include "control/ArrangementFile.h"
#include "control/LeadingNumber.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>

#include "tests/song/TempFolder.h"

namespace velmora {
namespace {

// Passes the length along with the bytes, so the text reaches the reader unconverted; the byte
// order mark and Shift_JIS cases need that.
std::optional<ArrangeSet> Read(const std::string& text) {
    return ReadArrangement({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// One file's text and what it loads as: the name, the four switches as
// "EPMB" (1 sent, 0 dropped) and the programs whose map entry is not
// themselves.
struct ArrangeCase {
    // Also used as the test's name suffix, so it must be unique and made of letters and digits.
    const char* label;
    std::string text;
    bool accepted;
    std::string name;
    std::string switches;               // expression, pitch bend, modulation, bank select
    std::map<int, int> mapped;          // program -> replacement, all others unmapped
    int allTo = 0;                      // when not 0: every program maps here except `mapped`
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ArrangeCase. Failures then show the label instead of the raw bytes of the struct.
void PrintTo(const ArrangeCase& c, std::ostream* os) { *os << c.label; }

class ArrangementReader : public testing::TestWithParam<ArrangeCase> {};

TEST_P(ArrangementReader, ReadsTheFileAsItsUserMeantIt) {
    const ArrangeCase& c = GetParam();
    const std::optional<ArrangeSet> set = Read(c.text);
    // A refused text ends the test at the return below, so the other expectations of such a case
    // are not looked at.
    ASSERT_EQ(set.has_value(), c.accepted);
    if (!set) return;
    EXPECT_EQ(set->name, c.name);
    // Any value but 0 counts as sent, including the -1 of a switch that no option touched.
    const std::string switches{set->expSwitch ? '1' : '0', set->pitSwitch ? '1' : '0', set->modSwitch ? '1' : '0',
                               set->bsSwitch ? '1' : '0'};
    EXPECT_EQ(switches, c.switches);
    for (int p = 1; p <= 128; ++p) {
        const auto it = c.mapped.find(p);
        // An explicit pair wins over the default, and the default over the program itself. With
        // 5:6 and a default of 20, program 5 expects 6 and program 9 expects 20.
        const int expected = it != c.mapped.end() ? it->second : (c.allTo != 0 ? c.allTo : p);
        EXPECT_EQ(set->programMap[static_cast<size_t>(p)], expected) << "program " << p;
    }
}

// Ends in a comma, so whatever a test appends first is read as the name.
const std::string kHead = "[VELMORA ARRANGE FILE],";

// Some results are easy to misread. MOD=10 switches modulation off because its last character is
// 0, while BS0 without a separator changes nothing. Halves round to the even neighbour, so
// 2.5:10.5 maps 2 to 10 and 3.5:41.5 maps 4 to 42. When a section appears twice, the later one
// replaces the earlier: MOD=0 and 1:2 are lost, EXP=0 and 3:4 remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrangementReader,
    testing::Values(
        ArrangeCase{"WorkedExample", kHead + "Piano only\n[INST ELSE],1\n[OPTION],MOD=0\n", true, "Piano only", "1101",
                    {}, 1},
        ArrangeCase{"HeaderInLowerCaseAndOneItemPerLine", "[velmora arrange file]\nQuiet\n", true, "Quiet", "1111", {}},
        ArrangeCase{"NotAnArrangement", "[SOMETHING ELSE],x\n[INST],1:41\n", false, "", "", {}},
        ArrangeCase{"EmptyFile", "", false, "", "", {}},
        ArrangeCase{"InstAsLastItemGivesNoPairs", kHead + "N,[INST]", true, "N", "1111", {}},
        ArrangeCase{"ThruThenOnePair", kHead + "Strings\n[INST ELSE],thru\n[INST],1:41\n", true, "Strings", "1111",
                    {{1, 41}}},
        ArrangeCase{"PairsOverrideTheDefault", kHead + "N\n[INST],5:6,7:8\n[INST ELSE],20\n", true, "N", "1111",
                    {{5, 6}, {7, 8}}, 20},
        ArrangeCase{"OptionPrefixesAndLastCharacter",
                    kHead + "N\n[OPTION],mod 0,PITCH=0,EXP=1,bs 0\n", true, "N", "1000", {}},
        ArrangeCase{"Bs0WithoutBlankLeavesBankSelectOn", kHead + "N\n[OPTION],BS0,MOD=10\n", true, "N", "1101", {}},
        ArrangeCase{"UnknownHeaderEndsTheSection", kHead + "N\n[OPTION]\n[NOTES]\nMOD=0\n", true, "N", "1111", {}},
        ArrangeCase{"LaterSectionCounts", kHead + "N\n[OPTION],MOD=0\n[INST],1:2\n[OPTION],EXP=0\n[INST],3:4\n", true,
                    "N", "0111", {{3, 4}}},
        ArrangeCase{"NumbersRoundHalvesToEven", kHead + "N\n[INST],2.5:10.5, 3.5:41.5 ,9 : 12ms\n", true, "N", "1111",
                    {{2, 10}, {4, 42}, {9, 12}}},
        // A target outside 1..128 leaves its program as it is; a source
        // outside is ignored, as is an entry without a colon.
        ArrangeCase{"TargetsAndSourcesOutOfRange", kHead + "N\n[INST ELSE],41\n[INST],1:0,2:300,0:5,129:5,77\n", true,
                    "N", "1111", {{1, 1}, {2, 2}}, 41},
        ArrangeCase{"ElseOutOfRangeMapsNothing", kHead + "N\n[INST ELSE],0\n", true, "N", "1111", {}},
        ArrangeCase{"QuotedNameKeepsItsComma", kHead + "\"Piano, soft\" , [INST],1:2", true, "Piano, soft", "1111",
                    {{1, 2}}},
        ArrangeCase{"WindowsLinesBlankLinesAndSignature",
                    "\xEF\xBB\xBF[VELMORA ARRANGE FILE]\r\n\r\n  Brass  \r\n[INST],\r\n62:57\r\n", true, "Brass",
                    "1111", {{62, 57}}},
        ArrangeCase{"ShiftJisName", kHead + "\x83\x73\x83\x41\x83\x6D\n", true, "ピアノ", "1111", {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ArrangementReaderLimits, ReadsAtMost999ItemsAndASectionOf99) {
    std::string text = kHead + "N\n[INST]\n";
    // Program p maps to 129 - p, so entry 99 gives 30. Entry 100 would give 29, but lies past the
    // limit and leaves program 100 as itself.
    for (int p = 1; p <= 120; ++p) text += std::to_string(p) + ":" + std::to_string(129 - p) + "\n";
    const std::optional<ArrangeSet> set = Read(text);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->programMap[99], 30);  // the 99th entry counts
    EXPECT_EQ(set->programMap[100], 100);

    std::string many = kHead + "N\n";
    for (int i = 0; i < 998; ++i) many += "x,";
    many += "[OPTION],MOD=0\n";  // the header is item 999 after the name, its entry 1000
    // The entry is past the last item read, so modulation keeps its untouched value of -1.
    EXPECT_EQ(Read(many)->modSwitch, -1);
}

TEST(LeadingNumber, ReadsTheStartOfAText) {
    // Reading stops at the first character that does not fit: "1e3" gives 1 since exponents are
    // not read, and "- 4" gives 0 since a blank parts the sign from its digit. Values beyond 32
    // bits stop at the nearest limit.
    const std::pair<const char*, int32_t> cases[] = {
        {"5", 5},     {" 12ms", 12}, {"2.5", 2},  {"3.5", 4},   {"-1.5", -2},  {"ms5", 0}, {"", 0},
        {"+7", 7},    {".5", 0},     {"0.51", 1}, {"1e3", 1},   {"- 4", 0},    {"\t10", 10},
        {"99999999999", std::numeric_limits<int32_t>::max()}, {"-99999999999", std::numeric_limits<int32_t>::min()},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(LeadingNumber(text), expected) << '"' << text << '"';
    // 400 nines exceed even the range of a double, and the result must still be the upper limit.
    EXPECT_EQ(LeadingNumber(std::string(400, '9')), std::numeric_limits<int32_t>::max());
}

class ArrangementFolders : public testing::Test {
protected:
    // Creates the folder on first use, so a test that has written nothing starts with neither
    // folder present. The stream is a temporary that closes at the end of its statement, so the
    // file is complete before it is read.
    void Write(const std::string& folder, const std::string& name, const std::string& text) {
        std::filesystem::create_directories(dir.path() / folder);
        std::ofstream(dir.path() / folder / name, std::ios::binary) << text;
    }
    std::vector<std::string> Folders() { return {(dir.path() / "arr").string(), (dir.path() / "user").string()}; }
    test::TempFolder dir;
};

TEST_F(ArrangementFolders, FilesComeInNameOrderProgramFolderFirst) {
    // Written out of order on purpose of the check: the user folder comes first and b before a, so
    // the expected order cannot come from the order of creation.
    Write("user", "a.arr", kHead + "User A\n");
    Write("arr", "b.arr", kHead + "B\n[OPTION],MOD=0\n");
    Write("arr", "a.ARR", kHead + "A\n");
    Write("arr", "c.arr", kHead + "C\n");  // only the file above switches modulation off
    Write("arr", "notes.txt", kHead + "Not an arrangement file name\n");
    Write("arr", "d.arr", "just text\n");  // no header: skipped
    std::filesystem::create_directories(dir.path() / "arr" / "e.arr");  // a folder, not a file

    const std::vector<ArrangeSet> sets = ReadArrangementFiles(Folders());
    ASSERT_EQ(sets.size(), 4u);
    EXPECT_EQ(sets[0].name, "A");
    EXPECT_EQ(sets[1].name, "B");
    EXPECT_EQ(sets[2].name, "C");
    EXPECT_EQ(sets[3].name, "User A");
    EXPECT_EQ(sets[1].modSwitch, 0);
    // C sets no option, so -1 here shows that the MOD=0 of B does not carry over to the next file.
    EXPECT_EQ(sets[2].modSwitch, -1);
    EXPECT_EQ(sets[1].path, (dir.path() / "arr" / "b.arr").string());
}

TEST_F(ArrangementFolders, MissingFoldersHaveNoneAndAtMost100AreLoaded) {
    EXPECT_TRUE(ReadArrangementFiles(Folders()).empty());
    // Starting at 1000 gives the names equal length, so name order matches number order. The
    // hundredth file is f1099.arr, whose arrangement is named "99"; the last five are left out.
    for (int i = 0; i < 105; ++i) Write("arr", "f" + std::to_string(1000 + i) + ".arr", kHead + std::to_string(i));
    const std::vector<ArrangeSet> sets = ReadArrangementFiles(Folders());
    ASSERT_EQ(sets.size(), 100u);
    EXPECT_EQ(sets.back().name, "99");
}

TEST(ArrangeFilterStore, CopiesSwitchesAndMap) {
    const std::optional<ArrangeSet> set = Read(kHead + "N\n[INST],1:41\n[OPTION],PIT=0\n");
    ASSERT_TRUE(set);
    ArrangeFilter filter;
    StoreArrangeFilter(*set, filter);
    EXPECT_EQ(Load(filter.pitSwitch), 0);
    EXPECT_EQ(Load(filter.modSwitch), -1);
    EXPECT_EQ(Load(filter.programMap[1]), 41);
    // Program 2 has no pair, yet its entry must hold 2, so the copy covers unmapped programs too.
    EXPECT_EQ(Load(filter.programMap[2]), 2);
}

}  // namespace
}  // namespace velmora
