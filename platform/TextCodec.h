#pragma once
// Texts from files (song titles, documents, list files, display texts) come
// as bytes in whatever code page their author's system used. Bytes that are
// valid UTF-8 are taken as they are. Anything else is read as CP932
// (Shift-JIS with the Windows extensions), the code page of most songs this
// player was made for, where that is the plausible reading (it gives kana,
// common kanji, full-width symbols); otherwise as CP1252, the code page of
// Western titles ("Pr\xE4ludium" is "Präludium", not a rare kanji). Any
// thread; no shared state.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// The text as UTF-8. Bytes the chosen code page lacks become U+FFFD.
std::string DecodeText(std::span<const uint8_t> bytes);
std::string DecodeText(std::string_view bytes);

}  // namespace velmora
