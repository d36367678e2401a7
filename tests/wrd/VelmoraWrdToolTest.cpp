// velmora-wrd renders through the real plugin: stepping, seeking, errors.

#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Both tests run the built tool as a separate process and judge it by its exit status, its printed
// text and the pixels of the PNG files it writes.
const std::string kScript = std::string(VELMORA_SOURCE_DIR) + "/tests/fixtures/wrd/synthetic-test.sry";

struct Result {
    int status;
    std::string output;
};

// The command goes through the shell, so spaces in args separate arguments, and 2>&1 puts the
// error texts into output. A status of -1 means that popen failed or the command did not exit
// normally, so it matches neither the 0 nor the 1 that the tests expect.
Result RunTool(const std::string& args) {
    const std::string cmd = std::string(VELMORA_WRD_TOOL) + " " + args + " 2>&1";
    Result r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) r.output += buf;
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// The pixel (x, y) of a PNG as 0xRRGGBB; -1 when it cannot be read.
long PixelAt(const std::string& file, int x, int y) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, file.c_str())) return -1;
    // Set between the two libpng calls: it makes the read convert to three bytes a pixel, and
    // PNG_IMAGE_SIZE depends on it.
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return -1;
    // Keeps the index below within the buffer for coordinates inside 640 x 480. As -1 and -2 are
    // no colours, either one fails a comparison.
    if (img.width != 640 || img.height != 480) return -2;
    // Rows are packed without padding: (20, 20) starts at byte (20 * 640 + 20) * 3 = 38460.
    const size_t i = (static_cast<size_t>(y) * img.width + static_cast<size_t>(x)) * 3;
    return (long{rgb[i]} << 16) | (long{rgb[i + 1]} << 8) | rgb[i + 2];
}

// The process id in the folder name keeps test processes running side by side apart; the folder
// goes with everything in it after each test.
class VelmoraWrdTool : public ::testing::Test {
protected:
    VelmoraWrdTool() {
        dir_ = std::filesystem::temp_directory_path() / ("velmora-wrd-tool-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    ~VelmoraWrdTool() override { std::filesystem::remove_all(dir_); }
    std::string out(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

TEST_F(VelmoraWrdTool, StepsAndSeeksToTheSamePictures) {
    // The mode is also part of the file names (f-0.png, f--seek-0.png), so the second pass cannot
    // pass on pictures left by the first.
    for (const char* mode : {"", "--seek"}) {
        // At 96 ticks a quarter, 95 is the last tick of the first quarter and 96 the first of the
        // second. Asking for 10 after 96 makes the tool go backwards.
        const Result r = RunTool(kScript + " --timebase 96 --tick 0 --tick 95 --tick 96 --tick 10 --png " +
                                 out(std::string("f") + mode + "-%d.png") + " " + mode);
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string base = out(std::string("f") + mode + "-");
        EXPECT_EQ(PixelAt(base + "0.png", 20, 20), 0xFF0000) << mode;
        EXPECT_EQ(PixelAt(base + "0.png", 5, 5), 0x000000) << mode;
        EXPECT_EQ(PixelAt(base + "95.png", 99, 99), 0xFF0000) << mode;
        EXPECT_EQ(PixelAt(base + "96.png", 99, 99), 0x00FF00) << mode;
        EXPECT_EQ(PixelAt(base + "96.png", 100, 100), 0x000000) << mode;
        EXPECT_EQ(PixelAt(base + "10.png", 50, 50), 0xFF0000) << mode;  // back before the quarter
    }
}

TEST_F(VelmoraWrdTool, ErrorsSayWhatAndExitOne) {
    std::ofstream(out("not.sry")) << "plain text";
    struct Case {
        std::string args, says;
    };
    // Each row spoils one thing, such as a left-out timebase or two ticks for one fixed file name,
    // and gives a piece of the text that must be printed.
    const Case cases[] = {
        {out("missing.sry") + " --timebase 48 --tick 0 --png " + out("x.png"), "no such script"},
        {out("not.sry") + " --timebase 48 --tick 0 --png " + out("x.png"), "not a WRD script"},
        {kScript + " --tick 0 --png " + out("x.png"), "usage"},
        {kScript + " --timebase 48 --tick -3 --png " + out("x.png"), "not a tick"},
        {kScript + " --timebase 48 --tick 0 --tick 1 --png " + out("x.png"), "%d"},
        {kScript + " --timebase 48 --tick 0 --png /nonexistent/dir/x.png", "cannot write"},
    };
    for (const Case& c : cases) {
        const Result r = RunTool(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

}  // namespace
