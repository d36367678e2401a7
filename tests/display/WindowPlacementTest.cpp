// Whether a stored window place still shows the window's title bar, on
// screens laid out in pixels.

#include "display/WindowPlacement.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace velmora {
namespace {

struct TitleBarCase {
    const char* name;
    QRect frame;
    bool shown;
};
void PrintTo(const TitleBarCase& c, std::ostream* os) { *os << c.name; }

// Two monitors side by side, the right one smaller, each with a panel of
// 30 pixels at its top.
const QList<QRect> kScreens = {QRect(0, 30, 1920, 1050), QRect(1920, 30, 1280, 994)};
constexpr int kTitle = 24;

class ShowsTitleBarTest : public testing::TestWithParam<TitleBarCase> {};

TEST_P(ShowsTitleBarTest, SaysWhetherEnoughOfTheTitleBarIsOnAScreen) {
    EXPECT_EQ(ShowsTitleBar(GetParam().frame, kTitle, kScreens), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Places, ShowsTitleBarTest,
    testing::Values(TitleBarCase{"inside the first screen", {100, 100, 500, 300}, true},
                    TitleBarCase{"across both screens", {1700, 100, 500, 300}, true},
                    TitleBarCase{"on the second screen", {2500, 900, 500, 300}, true},
                    TitleBarCase{"below the second screen's bottom, beside the first's", {2500, 1010, 500, 300}, false},
                    TitleBarCase{"beyond the right edge", {3200, 100, 500, 300}, false},
                    TitleBarCase{"far to the upper left", {-6666, -6666, 500, 300}, false},
                    TitleBarCase{"100 pixels shown at the left edge", {-400, 100, 500, 300}, true},
                    TitleBarCase{"99 pixels shown at the left edge", {-401, 100, 500, 300}, false},
                    TitleBarCase{"99 pixels shown at the right edge", {3101, 100, 500, 300}, false},
                    TitleBarCase{"a narrow window wholly shown", {0, 30, 80, 300}, true},
                    TitleBarCase{"under the panel", {100, 20, 500, 300}, false},
                    TitleBarCase{"its bottom edge cut by the screen's", {100, 1060, 500, 300}, false},
                    TitleBarCase{"only its lower part on the screen", {100, 0, 500, 300}, false}),
    [](const testing::TestParamInfo<TitleBarCase>& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

}  // namespace
}  // namespace velmora
