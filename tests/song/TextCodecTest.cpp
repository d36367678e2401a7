#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <iconv.h>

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
        // Not UTF-8 (overlong), and no Japanese in CP932 either: CP1252.
        DecodeCase{"OverlongUtf8IsNotUtf8", "\xC0\x80", "À€"},
        // A Japanese name cut off inside its last character.
        DecodeCase{"LeadByteAtTheEnd", "\x83\x65\x83\x58\x83", "テス\xEF\xBF\xBD"},
        DecodeCase{"Cp1252Undefined", "caf\xE9\x81", "café\xEF\xBF\xBD"},
        DecodeCase{"NulKept", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

// Real titles as their authors' systems stored them: each is written in its
// code page and must read back as it was written.
std::string Encode(const std::string& utf8, const char* codePage) {
    iconv_t cd = iconv_open(codePage, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(utf8.size() * 2 + 8, '\0');
    char* src = const_cast<char*>(utf8.data());
    size_t srcLeft = utf8.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    EXPECT_NE(iconv(cd, &src, &srcLeft, &dst, &dstLeft), static_cast<size_t>(-1)) << utf8;
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

TEST(TextCodec, RealTitlesReadInTheirOwnCodePage) {
    const char* japanese[] = {
        "ドラゴンクエスト序曲", "交響曲第９番「合唱」", "夜想曲　第２番", "ﾄﾞﾗｸｴⅢ ｵｰﾌﾟﾆﾝｸﾞ", "ﾌｧｲﾅﾙﾌｧﾝﾀｼﾞｰ",
        "魔界村 BGM1", "Piano ソナタ", "きらきら星変奏曲", "Ｍｙ　Ｓｏｎｇ", "①オープニング", "蛍の光",
        "春の海（箏と尺八）", "ボス戦 Ver.2", "ＧＳ音源用", "序", "鶯の谷渡り", "ソ"};
    for (const char* title : japanese) EXPECT_EQ(DecodeText(Encode(title, "CP932")), title) << title;
    const char* western[] = {
        "Präludium", "Für Elise", "Café del Mar", "Étude Op.10 No.3", "Señorita", "Déjà vu", "Noël",
        "Größe", "À la claire fontaine", "Ça plane pour moi", "Mötley", "Résumé", "“Yesterday”",
        "‘Round Midnight", "Œuvre", "Ave Maria – Schubert", "Träumerei", "Björk", "Sinfonía nº 5",
        "Lacrimosa … Mozart", "Jesu, Joy of Man’s Desiring", "Danse macabre ©1874"};
    for (const char* title : western) EXPECT_EQ(DecodeText(Encode(title, "CP1252")), title) << title;
}

// Names keep every byte: an exact conversion or none at all.
TEST(TextCodec, ExactConversionsGiveAllOrNothing) {
    EXPECT_EQ(Cp932ToUtf8("\x83\x65\x83\x58\x83\x67.mid"), std::optional<std::string>("テスト.mid"));
    EXPECT_EQ(Cp932ToUtf8("\x95\x5C"), std::optional<std::string>("表"));  // trail byte 5C is no separator
    EXPECT_EQ(Cp932ToUtf8("plain"), std::optional<std::string>("plain"));
    EXPECT_EQ(Cp932ToUtf8("\x83"), std::nullopt);        // cut off inside a character
    EXPECT_EQ(Cp932ToUtf8("a\xFF" "b"), std::nullopt);      // no character at all
    EXPECT_EQ(Utf8ToCp932("曲①.mid"), std::optional<std::string>("\x8B\xC8\x87\x40.mid"));
    EXPECT_EQ(Utf8ToCp932("\xC3\x28"), std::nullopt);    // not UTF-8
    EXPECT_EQ(Utf8ToCp932("😀"), std::nullopt);           // not in CP932
}

TEST(TextCodec, LeadBytesOfShiftJis) {
    for (const int b : {0x81, 0x9F, 0xE0, 0xFC}) EXPECT_TRUE(IsSjisLeadByte(static_cast<uint8_t>(b))) << b;
    for (const int b : {0x00, 0x5C, 0x80, 0xA0, 0xA1, 0xDF, 0xFD, 0xFF}) EXPECT_FALSE(IsSjisLeadByte(static_cast<uint8_t>(b))) << b;
}

TEST(TextCodec, ValidUtf8IsStrict) {
    EXPECT_TRUE(IsValidUtf8("\xF4\x8F\xBF\xBF"));   // U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // a surrogate
    EXPECT_FALSE(IsValidUtf8("\xE0\x80\xAF"));      // overlong
    EXPECT_FALSE(IsValidUtf8("\xE3\x83"));          // cut short
}

}  // namespace
}  // namespace velmora
