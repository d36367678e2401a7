#include "platform/WorkDir.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace {

using velmora::test::TempFolder;

mode_t ModeOf(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0);
    return st.st_mode & 0777;
}

class WorkDirTest : public testing::Test {
protected:
    void TearDown() override { SetWorkDirOverride(std::nullopt); }
    TempFolder base;
};

TEST_F(WorkDirTest, IsCreatedPrivate) {
    SetWorkDirOverride(base.path() / "Velmora");
    const auto dir = WorkDir();
    ASSERT_TRUE(dir);
    EXPECT_EQ(*dir, base.path() / "Velmora");
    EXPECT_EQ(ModeOf(*dir), 0700u);
}

TEST_F(WorkDirTest, AnOpenFolderOfOursIsClosedToOthers) {
    const auto wanted = base.path() / "Velmora";
    ASSERT_EQ(::mkdir(wanted.c_str(), 0777), 0);
    ::chmod(wanted.c_str(), 0777);
    SetWorkDirOverride(wanted);
    ASSERT_EQ(WorkDir(), wanted);
    EXPECT_EQ(ModeOf(wanted), 0700u);
}

TEST_F(WorkDirTest, ALinkInItsPlaceIsNotFollowed) {
    const auto elsewhere = base.path() / "elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
    const auto wanted = base.path() / "Velmora";
    std::filesystem::create_directory_symlink(elsewhere, wanted);
    EXPECT_TRUE(PreparePrivateFolder(wanted));

    SetWorkDirOverride(wanted);
    const auto dir = WorkDir();
    ASSERT_TRUE(dir);
    EXPECT_NE(*dir, wanted);
    EXPECT_EQ(dir->parent_path(), base.path());
    EXPECT_FALSE(std::filesystem::is_symlink(*dir));
    EXPECT_EQ(ModeOf(*dir), 0700u);
    EXPECT_EQ(ModeOf(elsewhere), 0755u);  // the link's target is left alone
}

TEST_F(WorkDirTest, ATakenNameGivesTheSameFallbackOnEveryRun) {
    const auto wanted = base.path() / "Velmora";
    std::filesystem::create_directory_symlink(base.path(), wanted);
    SetWorkDirOverride(wanted);
    const auto first = WorkDir();
    ASSERT_TRUE(first);
    for (int run = 0; run < 3; ++run) {
        SetWorkDirOverride(wanted);  // a new run works the folder out again
        EXPECT_EQ(WorkDir(), first);
    }
    size_t folders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(base.path())) folders += entry.is_directory() && !entry.is_symlink();
    EXPECT_EQ(folders, 1u);
    // A fallback name taken as well is passed over for the next one.
    std::filesystem::remove(*first);
    base.write(first->filename().string(), {1});
    SetWorkDirOverride(wanted);
    const auto next = WorkDir();
    ASSERT_TRUE(next);
    EXPECT_NE(next, first);
    SetWorkDirOverride(wanted);
    EXPECT_EQ(WorkDir(), next);
}

TEST_F(WorkDirTest, AFileInItsPlaceIsRefused) {
    const auto wanted = base.write("Velmora", {1});
    EXPECT_TRUE(PreparePrivateFolder(wanted));
}

TEST_F(WorkDirTest, AFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    const auto wanted = base.path() / "Velmora";
    ASSERT_EQ(::mkdir(wanted.c_str(), 0700), 0);
    ASSERT_EQ(::chown(wanted.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(PreparePrivateFolder(wanted));
}

TEST_F(WorkDirTest, IsMadeAgainWhenRemoved) {
    SetWorkDirOverride(base.path() / "Velmora");
    ASSERT_TRUE(WorkDir());
    std::filesystem::remove(base.path() / "Velmora");
    ASSERT_EQ(WorkDir(), base.path() / "Velmora");
    EXPECT_TRUE(std::filesystem::is_directory(base.path() / "Velmora"));
}

}  // namespace
}  // namespace velmora
