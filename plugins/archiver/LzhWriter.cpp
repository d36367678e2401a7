#include "plugins/archiver/LzhWriter.h"

#include "platform/TextCodec.h"
#include "plugins/archiver/Lh5Encoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace velmora::archiver {

namespace {

const std::array<uint16_t, 256>& CrcTable() {
    static const std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i;
            for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xA001u : r >> 1;
            t[i] = static_cast<uint16_t>(r);
        }
        return t;
    }();
    return table;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFFu);
    Put16(out, v >> 16);
}
void Set16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Header fields of level 2 (offsets from the header's start).
constexpr size_t kHeaderSizeAt = 0;
constexpr size_t kHeaderCrcValueAt = 27;  // inside the first extended header, after its type byte
constexpr uint8_t kExtCrc = 0x00, kExtFileName = 0x01, kExtCodePage = 0x46, kExtUnixMode = 0x50;
constexpr uint32_t kCodePageCp932 = 932, kCodePageUtf8 = 65001;

// A name as valid UTF-8: bytes of another code page are read as DecodeText reads them.
std::string AsUtf8(const std::string& name) { return IsValidUtf8(name) ? name : DecodeText(name); }

// The name in CP932, or nothing when some character has no CP932 form or
// goes into CP932 one way only (a wave dash would come back as a full-width
// tilde): such a name would read back as another name.
std::optional<std::string> NameInCp932(const std::string& utf8) {
    std::optional<std::string> cp932 = Utf8ToCp932(utf8);
    if (!cp932 || Cp932ToUtf8(*cp932) != utf8) return std::nullopt;
    return cp932;
}

}  // namespace

uint16_t LzhCrc16(std::span<const uint8_t> bytes, uint16_t crc) {
    const auto& table = CrcTable();
    for (uint8_t b : bytes) crc = static_cast<uint16_t>(table[(crc ^ b) & 0xFF] ^ (crc >> 8));
    return crc;
}

namespace {

std::vector<uint8_t> WriteMember(const LzhInput& input, const std::string& name, uint32_t codePage) {
    std::vector<uint8_t> packed = Lh5Compress(input.data);
    const bool stored = input.data.empty() || packed.size() >= input.data.size();
    const std::span<const uint8_t> body = stored ? std::span<const uint8_t>(input.data) : std::span<const uint8_t>(packed);

    std::vector<uint8_t> h;
    h.reserve(64 + input.name.size() + body.size());
    Put16(h, 0);  // header size, filled in below
    const char* method = stored ? "-lh0-" : "-lh5-";
    h.insert(h.end(), method, method + 5);
    Put32(h, static_cast<uint32_t>(body.size()));
    Put32(h, static_cast<uint32_t>(input.data.size()));
    Put32(h, input.mtime);
    h.push_back(0x20);  // reserved (the archive attribute of DOS)
    h.push_back(2);     // header level
    Put16(h, LzhCrc16(input.data));
    h.push_back('U');   // made on Unix
    // Extended headers: size (counting its type, data and the next size), type, data.
    Put16(h, 1 + 2 + 2);
    h.push_back(kExtCrc);
    Put16(h, 0);  // header CRC, computed over the finished header
    Put16(h, static_cast<uint32_t>(1 + name.size() + 2));
    h.push_back(kExtFileName);
    h.insert(h.end(), name.begin(), name.end());
    Put16(h, 1 + 4 + 2);
    h.push_back(kExtCodePage);
    Put32(h, codePage);
    Put16(h, 1 + 2 + 2);
    h.push_back(kExtUnixMode);
    Put16(h, input.mode);
    Put16(h, 0);  // no further extended header
    // A header size with a low byte of 0 would read as the end mark: pad it.
    if ((h.size() & 0xFF) == 0) h.push_back(0);
    Set16(h, kHeaderSizeAt, static_cast<uint32_t>(h.size()));
    Set16(h, kHeaderCrcValueAt, LzhCrc16(h));

    h.insert(h.end(), body.begin(), body.end());
    return h;
}

}  // namespace

LzhNameCode NameCodeFor(std::span<const std::string> names) {
    // LZH archives hold their names in the code page of the system that made
    // them, Shift-JIS for the songs this player is for, and readers there
    // show UTF-8 as garbage; UTF-8 only where CP932 cannot hold every name.
    for (const std::string& name : names)
        if (!NameInCp932(AsUtf8(name))) return LzhNameCode::Utf8;
    return LzhNameCode::Cp932;
}

std::vector<uint8_t> WriteLzhMember(const LzhInput& input, LzhNameCode code) {
    const std::string utf8 = AsUtf8(input.name);
    if (code == LzhNameCode::Cp932)
        if (std::optional<std::string> cp932 = NameInCp932(utf8)) return WriteMember(input, *cp932, kCodePageCp932);
    return WriteMember(input, utf8, kCodePageUtf8);
}

std::vector<uint8_t> WriteLzhMember(const LzhInput& input) { return WriteLzhMember(input, LzhNameCode::Cp932); }

std::vector<uint8_t> WriteLzhArchive(std::span<const LzhInput> inputs) {
    std::vector<std::string> names;
    for (const LzhInput& input : inputs) names.push_back(input.name);
    const LzhNameCode code = NameCodeFor(names);
    std::vector<uint8_t> out;
    for (const LzhInput& input : inputs) {
        std::vector<uint8_t> member = WriteLzhMember(input, code);
        out.insert(out.end(), member.begin(), member.end());
    }
    out.push_back(kLzhEndMark);
    return out;
}

}  // namespace velmora::archiver
