// The windows are laid out in pixels; at a device pixel ratio of 2 every
// drawn pixel becomes a sharp 2 x 2 block instead of a blurred one.

#include "QtApp.h"
#include "display/KeyboardPage.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>

#include <cstdlib>

namespace velmora::test {
namespace {

TEST(HighDpi, KeyMarksScaleToSharpBlocks) {
    setenv("QT_SCALE_FACTOR", "2", 1);  // before the application exists: this program's only test
    EnsureQtApp();
    KeyboardPage page(nullptr);
    page.paintKey(1, 0, true);  // columns 199..201, rows 25..29
    const QImage grab = page.grab().toImage();
    ASSERT_EQ(grab.size(), QSize(960, 670)) << "the page doubles in device pixels";
    for (int y = 50; y < 60; ++y) {
        EXPECT_EQ(grab.pixel(398, y) & 0xFFFFFF, 0x0000FFu) << "row " << y;
        EXPECT_EQ(grab.pixel(403, y) & 0xFFFFFF, 0x0000FFu) << "row " << y;
        EXPECT_NE(grab.pixel(404, y) & 0xFFFFFF, 0x0000FFu) << "the gap stays a gap; row " << y;
        EXPECT_EQ(grab.pixel(404, y), grab.pixel(405, y)) << "no blending at the edge; row " << y;
    }
}

}  // namespace
}  // namespace velmora::test
