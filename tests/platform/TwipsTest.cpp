#include "platform/Twips.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace velmora {
namespace {

// Stored places may hold fractions of a twip; a place halfway between two
// pixels goes to the even one, as every rounded value does.
TEST(Twips, StoredPlacesRoundToTheNearestPixelHalvesToEven) {
    const std::vector<std::pair<double, int>> cases = {
        {0.0, 0}, {7.4, 0}, {7.5, 0}, {22.5, 2}, {37.5, 2}, {52.5, 4}, {-7.5, 0}, {-22.5, -2}, {-37.5, -2},
        {2100.0, 140}, {30000.0, 2000}};
    for (const auto& [twips, pixels] : cases) EXPECT_EQ(TwipsToPixels(twips), pixels) << twips;
    EXPECT_EQ(TwipsToPixels(2100), 140);
}

}  // namespace
}  // namespace velmora
