#pragma once
// Song texts (titles, display messages) arrive as raw bytes: UTF-8 when they
// are valid UTF-8, otherwise Shift-JIS as the songs of the field are written.

#include <QString>

#include <string_view>

namespace velmora {

QString DecodeDisplayText(std::string_view bytes);

}  // namespace velmora
