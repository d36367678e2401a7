#include "platform/PluginLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

class PluginLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("velmora-plugins-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "app");
        fs::create_directories(root_ / "system");
        folders_ = {(root_ / "app").string(), (root_ / "system").string()};
    }
    void TearDown() override { fs::remove_all(root_); }

    void Install(const std::string& folder, const std::string& name) {
        fs::copy_file(VELMORA_TEST_PLUGIN, root_ / folder / name, fs::copy_options::overwrite_existing);
    }

    fs::path root_;
    PluginFolders folders_;
};

TEST_F(PluginLibraryTest, ProgramFolderComesBeforeTheSystemFolder) {
    EXPECT_FALSE(LibraryPresent(folders_, kRcpcvPlugin));
    EXPECT_EQ(FindPlugin(folders_, kRcpcvPlugin), "");

    Install("system", "rcpcv.so");
    EXPECT_EQ(FindPlugin(folders_, kRcpcvPlugin), (root_ / "system" / "rcpcv.so").string());

    Install("app", "rcpcv.so");
    EXPECT_EQ(FindPlugin(folders_, kRcpcvPlugin), (root_ / "app" / "rcpcv.so").string());

    fs::remove(root_ / "app" / "rcpcv.so");
    fs::remove(root_ / "system" / "rcpcv.so");
    EXPECT_FALSE(LibraryPresent(folders_, kRcpcvPlugin));
}

TEST_F(PluginLibraryTest, OnlyARegularFileOfThatNameCounts) {
    fs::create_directory(root_ / "app" / "dswrd.so");
    EXPECT_FALSE(LibraryPresent(folders_, kDswrdPlugin));
    // A name with a folder in it is never looked up.
    Install("system", "x.so");
    EXPECT_EQ(FindPlugin(folders_, "../system/x.so"), "");
    EXPECT_EQ(FindPlugin(PluginFolders{}, kDswrdPlugin), "");
}

TEST_F(PluginLibraryTest, LoadsAndResolvesByName) {
    Install("app", "unlha32.so");
    std::string error;
    auto plugin = PluginLibrary::Load(FindPlugin(folders_, kUnlhaPlugin), &error);
    ASSERT_NE(plugin, nullptr) << error;
    auto* version = plugin->Resolve<int()>("ProbeVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version(), 42);
    EXPECT_EQ(plugin->Resolve<int()>("NoSuchFunction"), nullptr);
}

TEST_F(PluginLibraryTest, AFileThatIsNoLibraryIsRefusedWithAReason) {
    std::ofstream(root_ / "app" / "unzip32.so") << "not a shared library";
    std::string error;
    EXPECT_EQ(PluginLibrary::Load(FindPlugin(folders_, kUnzipPlugin), &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(DefaultPluginFolders, SystemFolderLiesBesideTheProgramFolder) {
    PluginFolders folders = DefaultPluginFolders();
    ASSERT_FALSE(folders.appDir.empty());
    EXPECT_EQ(fs::path(folders.systemDir), fs::path(folders.appDir).parent_path() / "lib" / "velmora");
}

}  // namespace
}  // namespace velmora
