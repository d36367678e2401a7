// Companion files named by a script: DOS names found beside the script.

#include "plugins/dswrd/WrdFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace velmora::wrd {
namespace {

class WrdFilesTest : public ::testing::Test {
protected:
    WrdFilesTest() {
        root_ = std::filesystem::temp_directory_path() / ("velmora-wrdfiles-" + std::to_string(::getpid()));
        folder_ = root_ / "song";
        std::filesystem::create_directories(folder_ / "Pic");
        put(folder_ / "Pic" / "Title.png", "title");
        put(folder_ / "Beside.PNG", "beside");
        put(root_ / "secret.png", "secret");
        put(folder_ / "\xE7\x94\xBB\xE5\x83\x8F.png", "utf8");  // 画像.png, as UTF-8
        put(folder_ / "\x83\x5C.png", "sjis");                   // ソ.png, as Shift-JIS bytes
        put(folder_ / "\xE8\xA1\xA8.png", "hyou");               // 表.png: Shift-JIS 95 5C
        files_ = FilesBeside((folder_ / "SONG.SRY").string());
    }
    ~WrdFilesTest() override { std::filesystem::remove_all(root_); }
    static void put(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }
    std::string read(const std::string& name) {
        auto bytes = files_->read(name);
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
    }
    std::filesystem::path root_, folder_;
    std::unique_ptr<WrdFiles> files_;
};

TEST_F(WrdFilesTest, NamesMatchAsDosNamesInsideTheScriptsFolder) {
    struct Case {
        const char* name;
        const char* want;
    };
    const Case cases[] = {
        {"PIC\\TITLE.PNG", "title"},        // any case, '\' between folders
        {"pic/title.png", "title"},
        {"beside.png", "beside"},
        {"A:\\WRD\\BESIDE.PNG", "beside"},  // another drive: the bare name beside the script
        {"\\beside.png", "beside"},
        {"..\\secret.png", "<none>"},       // never out of the folder
        {"..\\..\\song\\beside.png", "beside"},
        {"\x89\xE6\x91\x9C.PNG", "utf8"},   // 画像 in Shift-JIS finds its UTF-8 name
        {"\x83\x5C.PNG", "sjis"},           // raw Shift-JIS on disk; 5C is no separator here
        {"\x95\x5C.png", "hyou"},           // 表: a trail byte 5C is no separator either
        {"missing.png", "<none>"},
        {"", "<none>"},
        {"PIC\\", "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.name), c.want) << c.name;
    EXPECT_EQ(files_->scriptPath(), (folder_ / "SONG.SRY").string());
}

TEST(WrdNames, CaseFoldingLeavesShiftJisTrailBytesAlone) {
    EXPECT_EQ(FoldSjisCase("ABC.Png"), "abc.png");
    EXPECT_EQ(FoldSjisCase("\x83\x41X"), "\x83\x41x");  // ア keeps its trail byte 41
    EXPECT_TRUE(SameDosName("TITLE.PNG", "title.png"));
    EXPECT_FALSE(SameDosName("\x83\x61", "\x83\x41"));  // ャ is not ア
    EXPECT_EQ(SjisToUtf8("\x82\xA0"), "\xE3\x81\x82");   // あ
    EXPECT_EQ(SjisToUtf8("\xFF\xFF"), "\xFF\xFF");       // not Shift-JIS: as it is
}

}  // namespace
}  // namespace velmora::wrd
