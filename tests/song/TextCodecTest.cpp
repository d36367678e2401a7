#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

struct DecodeCase {
    std::string name;
    std::string bytes;
    std::string text;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Decodes : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decodes, ToUtf8) { EXPECT_EQ(DecodeText(GetParam().bytes), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    TextCodec, Decodes,
    testing::Values(
        DecodeCase{"Ascii", "My Song", "My Song"},
        DecodeCase{"Empty", "", ""},
        DecodeCase{"Utf8StaysAsItIs", "テスト曲", "テスト曲"},
        DecodeCase{"ShiftJis", "\x83\x65\x83\x58\x83\x67\x8B\xC8", "テスト曲"},
        DecodeCase{"HalfWidthKana", "\xB1\xB2", "ｱｲ"},
        DecodeCase{"Cp932Extension", "\x87\x40", "①"},  // NEC special character, not in plain Shift-JIS
        // Not UTF-8 (overlong), so CP932: a half-width kana, then a byte CP932 lacks.
        DecodeCase{"OverlongUtf8IsNotUtf8", "\xC0\x80", "ﾀ\xEF\xBF\xBD"},
        DecodeCase{"LeadByteAtTheEnd", "ab\x83", "ab\xEF\xBF\xBD"},
        DecodeCase{"NulKept", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(TextCodec, ValidUtf8IsStrict) {
    EXPECT_TRUE(IsValidUtf8("\xF4\x8F\xBF\xBF"));   // U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // a surrogate
    EXPECT_FALSE(IsValidUtf8("\xE0\x80\xAF"));      // overlong
    EXPECT_FALSE(IsValidUtf8("\xE3\x83"));          // cut short
}

}  // namespace
}  // namespace velmora
