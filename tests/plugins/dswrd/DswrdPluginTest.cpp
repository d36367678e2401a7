// The C functions of the real dswrd.so, loaded as the program loads it.

#include "platform/PluginLibrary.h"
#include "plugins/dswrd/dswrd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <type_traits>
#include <vector>

namespace velmora {
namespace {

// Takes a function pointer typedef such as DswrdRestartFn and strips the pointer, so Resolve is
// given the bare function type; the test below checks each result before its first call.
template <typename P>
auto* Fn(const PluginLibrary& lib, const char* name) {
    return lib.Resolve<std::remove_pointer_t<P>>(name);
}

// Lives on the test's stack and reaches OnNotice as the intptr_t given to setCallBack; a lastTick
// of -1 means no picture change has been recorded yet.
struct Calls {
    int changed = 0;
    int32_t lastTick = -1;
};

int32_t OnNotice(intptr_t code, const DswrdNotice* notice, intptr_t user) {
    auto* calls = reinterpret_cast<Calls*>(user);
    // The size is compared before tick is read, so a record shorter than the struct this test was
    // built with is ignored.
    if (code == kDswrdPictureChanged && notice && notice->size >= static_cast<int32_t>(sizeof(DswrdNotice))) {
        ++calls->changed;
        calls->lastTick = notice->tick;
    }
    return -1;
}

TEST(DswrdPlugin, PlaysTheSyntheticScriptThroughItsCFunctions) {
    std::string error;
    auto lib = PluginLibrary::Load(VELMORA_DSWRD_PLUGIN, &error);
    ASSERT_TRUE(lib) << error;
    auto attach = Fn<DswrdAttachHWNDFn>(*lib, "dswrdAttachHWND");
    auto setCallBack = Fn<DswrdSetCallBackFn>(*lib, "dswrdSetCallBack");
    auto open = Fn<DswrdOpenFileFn>(*lib, "dswrdOpenFile");
    auto process = Fn<DswrdProcessingWRDFn>(*lib, "dswrdProcessingWRD");
    auto restart = Fn<DswrdRestartFn>(*lib, "dswrdRestart");
    auto repaint = Fn<DswrdRepaintFn>(*lib, "dswrdRepaint");
    auto reset = Fn<DswrdResetFn>(*lib, "dswrdReset");
    auto destroy = Fn<DswrdDestroyFn>(*lib, "dswrdDestroy");
    auto major = Fn<DswrdVersionFn>(*lib, "dswrdGetMajorVersion");
    auto minor = Fn<DswrdVersionFn>(*lib, "dswrdGetMinorVersion");
    ASSERT_TRUE(attach && setCallBack && open && process && restart && repaint && reset && destroy && major && minor);
    EXPECT_EQ(major(), 1);
    EXPECT_EQ(minor(), 0);

    int window = 0;
    // Pixels are checked in the surface given to repaint, so the address of a plain int will do as
    // the window.
    DswrdHandle h = attach(&window);
    ASSERT_NE(h, nullptr);
    Calls calls;
    setCallBack(h, OnNotice, reinterpret_cast<intptr_t>(&calls));
    const std::string script = std::string(VELMORA_SOURCE_DIR) + "/tests/fixtures/wrd/synthetic-test.sry";
    EXPECT_EQ(open(h, script.c_str()), 1);

    // The odd fill differs from every colour expected below, so a pixel that repaint leaves alone
    // fails the check.
    std::vector<uint32_t> image(640 * 480, 0x12345678u);
    const DswrdSurface surface{sizeof(DswrdSurface), 640, 480, 640 * 4, image.data()};
    // The record leads with its own size, 16; the same record with 8 is refused further down.
    DswrdPosition pos{16, 0, 96, 0};
    // Cleared so that a notice sent while opening is not counted; ticks 0 and 95 must then add
    // none.
    calls.changed = 0;
    process(h, &pos);
    repaint(h, &surface);
    EXPECT_EQ(image[20 * 640 + 20], 0xFFFF0000u);
    EXPECT_EQ(image[0], 0xFF000000u);

    pos.tick = 95;
    process(h, &pos);
    EXPECT_EQ(calls.changed, 0);  // nothing shown changed before the quarter
    pos.tick = 96;
    process(h, &pos);
    EXPECT_EQ(calls.changed, 1);
    EXPECT_EQ(calls.lastTick, 96);
    // process writes back through the pointer it is given.
    EXPECT_EQ(pos.reached, 96);
    repaint(h, &surface);
    EXPECT_EQ(image[20 * 640 + 20], 0xFF00FF00u);

    restart(h);
    repaint(h, &surface);
    EXPECT_EQ(image[20 * 640 + 20], 0xFFFF0000u);

    // A smaller image is painted clipped; a bad record or surface is refused.
    std::vector<uint32_t> small(16 * 16, 0);
    const DswrdSurface smallSurface{sizeof(DswrdSurface), 16, 16, 16 * 4, small.data()};
    EXPECT_EQ(repaint(h, &smallSurface), 1);
    // Index 255, the last pixel of the 16 x 16 image.
    EXPECT_EQ(small[15 * 16 + 15], 0xFFFF0000u);
    DswrdPosition bad{8, 0, 96, 0};
    EXPECT_EQ(process(h, &bad), 0);
    EXPECT_EQ(repaint(h, nullptr), 0);

    // Not a script, then reset: the picture is black.
    EXPECT_EQ(open(h, "/nonexistent/x.sry"), 0);
    reset(h);
    repaint(h, &surface);
    EXPECT_EQ(image[20 * 640 + 20], 0xFF000000u);
    // Done while calls and window, whose addresses the handle was given, still exist.
    destroy(h);
}

}  // namespace
}  // namespace velmora
