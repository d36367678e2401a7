#pragma once
// Writing LZH archives: each member compressed as -lh5- (stored as -lh0-
// only when it is empty or compression would make it larger) behind a
// level-2 header (the form with the header CRC and the name in an extended
// header that every current LZH reader takes). Any thread; no shared state.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::archiver {

struct LzhInput {
    std::string name;           // one plain file name, UTF-8 (stored as CP932 where it can be)
    std::vector<uint8_t> data;  // the member's bytes
    uint32_t mtime = 0;         // modification time, seconds since 1970 (UTC)
    uint16_t mode = 0100644;    // Unix mode stored for readers that use it
};

// CRC-16 as LZH uses it (polynomial 0x8005 reflected, start 0).
uint16_t LzhCrc16(std::span<const uint8_t> bytes, uint16_t crc = 0);

// The code page of an archive's names. Every header says which it is (the
// code page extended header: 932 or 65001), so that readers need not guess.
enum class LzhNameCode { Cp932, Utf8 };

// CP932 when every name has a CP932 form, otherwise UTF-8: one archive never
// mixes the two. A name that is not valid UTF-8 counts as the text DecodeText
// makes of it.
LzhNameCode NameCodeFor(std::span<const std::string> names);

// One member: header and compressed data, the name in the given code.
std::vector<uint8_t> WriteLzhMember(const LzhInput& input, LzhNameCode code);
// ... in CP932 when this name has a CP932 form.
std::vector<uint8_t> WriteLzhMember(const LzhInput& input);

// A whole archive: the members in the given order and the end mark, the
// names in the code NameCodeFor chooses for them all.
std::vector<uint8_t> WriteLzhArchive(std::span<const LzhInput> inputs);

// The end mark that closes an archive written member by member.
inline constexpr uint8_t kLzhEndMark = 0;

}  // namespace velmora::archiver
