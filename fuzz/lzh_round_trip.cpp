// Fuzz target for the LZH writer: members of any names (raw bytes of any
// code page included) and any data are written into one archive, and
// libarchive must read back every member, in order, with the name as its
// text and every byte of its data. Skewed and sparse alphabets exercise the
// lh5 encoder's tables; the names exercise the choice of one code page.
//
// Input: a member count byte, then for each member a name length byte, the
// name, a two-byte data length and the data (data repeated to reach larger
// sizes when the length asks for more than the input holds).

#include "platform/TextCodec.h"
#include "plugins/archiver/ArchiveReader.h"
#include "plugins/archiver/LzhWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

// A plain file name made of the bytes: no separator, no NUL, no line break.
std::string NameOf(std::span<const uint8_t> bytes) {
    std::string name;
    for (uint8_t b : bytes)
        if (b != '/' && b != '\\' && b != 0 && b != '\r' && b != '\n') name += static_cast<char>(b);
    if (name.empty() || name == "." || name == "..") name = "m";
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> in(data, size);
    if (in.empty()) return 0;
    const size_t count = 1 + in[0] % 8;
    in = in.subspan(1);
    std::vector<velmora::archiver::LzhInput> members;
    for (size_t k = 0; k < count && !in.empty(); ++k) {
        const size_t nameLength = std::min<size_t>(in[0], in.size() - 1);
        velmora::archiver::LzhInput m;
        m.name = NameOf(in.subspan(1, nameLength)) + std::to_string(k);
        in = in.subspan(1 + nameLength);
        size_t length = 0;
        if (in.size() >= 2) {
            length = (size_t{in[0]} << 8 | in[1]) * 4;
            in = in.subspan(2);
        }
        const std::span<const uint8_t> piece = in.first(std::min(in.size(), length));
        for (size_t i = 0; i < length && !piece.empty(); ++i) m.data.push_back(piece[i % piece.size()]);
        in = in.subspan(piece.size());
        members.push_back(std::move(m));
    }
    const std::vector<uint8_t> archive = velmora::archiver::WriteLzhArchive(members);

    size_t k = 0;
    const velmora::archiver::VisitResult r = velmora::archiver::VisitArchive(
        archive, velmora::archiver::ArchiveFormat::Lzh,
        [&](const velmora::archiver::StoredMember& m, velmora::archiver::MemberData& member) {
            if (k >= members.size()) std::abort();
            const std::string& name = members[k].name;
            if (m.path != (velmora::IsValidUtf8(name) ? name : velmora::DecodeText(name))) std::abort();
            std::vector<uint8_t> back;
            std::span<const uint8_t> piece;
            while (member.next(piece) && !piece.empty()) back.insert(back.end(), piece.begin(), piece.end());
            if (back != members[k].data) std::abort();
            ++k;
            return true;
        });
    if (r != velmora::archiver::VisitResult::Done || k != members.size()) std::abort();
    return 0;
}
