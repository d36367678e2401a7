#include "plugins/archiver/LzhWriter.h"

#include "plugins/archiver/Lh5Encoder.h"

#include <algorithm>
#include <array>
#include <iconv.h>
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
constexpr uint8_t kExtCrc = 0x00, kExtFileName = 0x01, kExtUnixMode = 0x50;

// The name in CP932, or nothing when some character has no CP932 form.
std::optional<std::string> ToCp932(const std::string& utf8) {
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return utf8;
    iconv_t cd = ::iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* to = out.data();
    size_t outLeft = out.size();
    const size_t r = ::iconv(cd, &in, &inLeft, &to, &outLeft);
    ::iconv_close(cd);
    if (r == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}


}  // namespace

uint16_t LzhCrc16(std::span<const uint8_t> bytes, uint16_t crc) {
    const auto& table = CrcTable();
    for (uint8_t b : bytes) crc = static_cast<uint16_t>(table[(crc ^ b) & 0xFF] ^ (crc >> 8));
    return crc;
}

namespace {

std::vector<uint8_t> WriteMember(const LzhInput& input, const std::string& name) {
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

std::vector<uint8_t> WriteLzhMember(const LzhInput& input) {
    return WriteMember(input, ToCp932(input.name).value_or(input.name));
}

std::vector<uint8_t> WriteLzhArchive(std::span<const LzhInput> inputs) {
    // LZH archives hold their names in the code page of the system that made
    // them, Shift-JIS for the songs this player is for, and readers there
    // show UTF-8 as garbage. The names go in as CP932 when every one has a
    // CP932 form, otherwise all as UTF-8: one archive never mixes the two,
    // so a reader can take all its names one way.
    std::vector<std::string> names;
    bool cp932 = true;
    for (const LzhInput& input : inputs) {
        std::optional<std::string> converted = ToCp932(input.name);
        cp932 = cp932 && converted.has_value();
        names.push_back(converted.value_or(input.name));
    }
    std::vector<uint8_t> out;
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::vector<uint8_t> member = WriteMember(inputs[i], cp932 ? names[i] : inputs[i].name);
        out.insert(out.end(), member.begin(), member.end());
    }
    out.push_back(0);
    return out;
}

}  // namespace velmora::archiver
