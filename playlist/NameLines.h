#pragma once
// The names a message lists, one a line: the first ten, then how many more,
// so that a box naming thousands of files keeps its buttons on the screen.

#include <string>
#include <vector>

namespace velmora {

inline std::string NameLines(const std::vector<std::string>& names) {
    constexpr size_t kShown = 10;
    std::string text;
    for (size_t k = 0; k < names.size() && k < kShown; ++k) text += "\n" + names[k];
    if (names.size() > kShown) text += "\n... " + std::to_string(names.size() - kShown) + " more";
    return text;
}

}  // namespace velmora
