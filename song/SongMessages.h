#pragma once
// Messages the song loader shows the user (error icon, OK, caption "Velmora").

#include "song/FileType.h"

#include <string_view>

namespace velmora::msg {

// A data byte where a status byte must stand; the details name the event
// before it and the offending byte.
inline constexpr std::string_view kEventError = "ERROR:EVENT";
inline constexpr std::string_view kEventBefore = "直前イベント：";
inline constexpr std::string_view kEventNoneBefore = "なし";  // the bad byte starts its track
inline constexpr std::string_view kEventBad = "エラーイベント：";

inline constexpr std::string_view kNotSmf = "SMFファイルではありません";
inline constexpr std::string_view kDamaged = "ファイルが壊れています";
inline constexpr std::string_view kTimeBaseZero = "タイムベースが0のファイルは再生できません";
inline constexpr std::string_view kCannotRead = "ファイルが読めません";
inline constexpr std::string_view kNoSmfInRmi = "RMIファイルの中にSMFデータがありません";
inline constexpr std::string_view kNoWorkDir = "作業フォルダが作成できません";
inline constexpr std::string_view kCannotWrite = "作業フォルダにファイルが書けません";
inline constexpr std::string_view kOutOfMemory = "メモリが足りません";

// Recomposer songs, played through the converter plugin (kNoConverter: song/FileType.h).
inline constexpr std::string_view kCannotConvert = "レコンポーザ形式のファイルを変換できません";

}  // namespace velmora::msg
