#pragma once
// A Recomposer song file read into plain values: the header, the eight user
// exclusive slots and the tracks with their records, for both on-disk
// layouts (4-byte records of .RCP/.R36, 6-byte records of .G36/.G18). Pure:
// bytes in, a value or a reason out. Any thread.
//
// Damaged files: a track whose length field is wrong is measured again up
// to its end record; a track cut off by the end of the file keeps the
// records it has; reading stops at the declared track count, at the end of
// the file or at an "RCFW" trailer, whichever comes first.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::rcpcv {

enum class Layout { Rcp, G36 };

// The source type the player names in its format line.
enum class SourceType : int32_t {
    Rcm20 = 1,      // RCP layout, no track count in the header (early files)
    Rcm25F = 2,     // RCP layout with a track count (18 or 36)
    Rcm25G = 3,     // G36 layout
    RcmWin95 = 4,   // G36 layout with more than 36 tracks or an "RCFW" trailer
};

// One record, the same for both layouts. For notes p1 is the gate time and
// p2 the velocity; for commands they are the two parameters. In the G36
// layout st and p1 are 16-bit.
struct Record {
    uint8_t code = 0;
    uint16_t st = 0;
    uint16_t p1 = 0;
    uint8_t p2 = 0;
    std::array<uint8_t, 6> raw{};  // as stored (4 or 6 bytes): text and links live here
};

struct Track {
    uint8_t channelByte = 0;  // 0x00-0x1F port and channel; bit 7 set: OFF
    uint8_t keyShift = 0;     // K#+: 7-bit signed; bit 7 set: no shift and no play bias
    int32_t stepShift = 0;    // ST+, already decoded (signed or not)
    uint8_t mode = 0;         // bit 0: muted
    std::string name;         // trailing blanks and NULs trimmed
    uint32_t offset = 0;      // of the track header, from the start of the file
    std::vector<Record> records;
};

struct UserExclusive {
    std::string name;
    std::vector<uint8_t> data;  // the body after F0, up to and with its F7
};

struct RcpFile {
    Layout layout = Layout::Rcp;
    SourceType type = SourceType::Rcm20;
    std::string title;
    std::vector<std::string> memo;  // 12 lines, trimmed
    uint16_t timeBase = 48;
    uint16_t tempo = 120;           // quarter notes per minute
    uint8_t beatNumerator = 4;
    uint8_t beatDenominator = 4;
    uint8_t keyCode = 0;            // the key-signature code of the F5 command
    int8_t playBias = 0;
    std::array<UserExclusive, 8> userExclusives;
    std::vector<Track> tracks;

    // Size of a record and of a track header in this layout.
    uint32_t recordSize() const { return layout == Layout::Rcp ? 4 : 6; }
    uint32_t trackHeaderSize() const { return layout == Layout::Rcp ? 44 : 46; }
};

struct ReadResult {
    std::optional<RcpFile> file;
    std::string error;  // why, when there is no file
};

inline constexpr std::string_view kNotRecomposer = "not a Recomposer song file";
inline constexpr std::string_view kTruncatedHeader = "the header of the song is cut off";

// Texts are Shift_JIS as PC-98 machines wrote them. Their narrow letters and
// katakana in double-byte codes (0x8540-0x85DD), which no other system
// knows, become the ordinary single-byte characters; everything else is
// kept as it stands.
std::string Pc98Text(std::string_view text);

// Tells the layouts apart by their signatures, never by the file name.
std::optional<Layout> DetectLayout(std::span<const uint8_t> bytes);

ReadResult ReadRcpFile(std::span<const uint8_t> bytes);

}  // namespace velmora::rcpcv
