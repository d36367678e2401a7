#pragma once
// The number at the start of a text typed by a user or written in a file by
// hand: blanks, a sign, digits and a decimal fraction, rounded to the
// nearest integer, halves to even ("2.5" gives 2, "3.5" gives 4); 0 when the
// text does not start with a number ("ms 5" gives 0, "5ms" gives 5).
// Saturates far outside the 32-bit range. Any thread; no Qt.

#include <cstdint>
#include <string_view>

namespace velmora {

int32_t LeadingNumber(std::string_view text);

}  // namespace velmora
