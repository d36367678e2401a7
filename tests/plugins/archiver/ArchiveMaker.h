#pragma once
// Small archives made for the tests: ZIP through libarchive's writer, LZH
// through our own writer. Either may hold members that try to escape (names
// with "..", absolute names, links).

#include "plugins/archiver/LzhWriter.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdlib>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace velmora::test {

struct TestMember {
    std::string name;
    std::string data;
    std::string linkTarget;  // not empty: a symbolic link member
};

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

inline void WriteFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> MakeZip(const std::vector<TestMember>& members) {
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_set_bytes_in_last_block(a, 1);
    std::vector<uint8_t> buffer(64u << 20);
    archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
    for (const TestMember& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_copy_pathname(e, m.name.c_str());
        archive_entry_set_mtime(e, 1700000000, 0);
        if (m.linkTarget.empty()) {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
        } else {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_perm(e, 0777);
            archive_entry_copy_symlink(e, m.linkTarget.c_str());
            archive_entry_set_size(e, 0);
        }
        archive_write_header(a, e);
        if (m.linkTarget.empty() && !m.data.empty()) archive_write_data(a, m.data.data(), m.data.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    buffer.resize(used);
    return buffer;
}

// LZH links are stored as "name|target" with the link's Unix mode.
inline std::vector<uint8_t> MakeLzh(const std::vector<TestMember>& members) {
    std::vector<archiver::LzhInput> inputs;
    for (const TestMember& m : members) {
        archiver::LzhInput in;
        in.name = m.linkTarget.empty() ? m.name : m.name + "|" + m.linkTarget;
        in.data = Bytes(m.data);
        in.mtime = 1700000000;
        if (!m.linkTarget.empty()) in.mode = 0120777;
        inputs.push_back(std::move(in));
    }
    return archiver::WriteLzhArchive(inputs);
}

// One stored (-lh0-) member behind a level-1 header as MS-DOS archivers of
// the 1990s wrote them: the name in the archive's code page with "\"
// between folders, an 8-bit header checksum, and no extended headers.
inline std::vector<uint8_t> Level1Member(const std::string& rawName, const std::string& data) {
    std::vector<uint8_t> h;
    h.push_back(static_cast<uint8_t>(25 + rawName.size()));  // header size from byte 2 on
    h.push_back(0);                                           // checksum, below
    for (char c : std::string("-lh0-")) h.push_back(static_cast<uint8_t>(c));
    const auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    put32(static_cast<uint32_t>(data.size()));
    put32(static_cast<uint32_t>(data.size()));
    put32(0x2A215000);  // 2001-01-01 10:00 in DOS form
    h.push_back(0x20);
    h.push_back(1);
    h.push_back(static_cast<uint8_t>(rawName.size()));
    for (char c : rawName) h.push_back(static_cast<uint8_t>(c));
    const std::vector<uint8_t> body(data.begin(), data.end());
    const uint16_t crc = archiver::LzhCrc16(body);
    h.push_back(static_cast<uint8_t>(crc));
    h.push_back(static_cast<uint8_t>(crc >> 8));
    h.push_back('M');
    h.push_back(0);
    h.push_back(0);
    uint8_t sum = 0;
    for (size_t i = 2; i < h.size(); ++i) sum = static_cast<uint8_t>(sum + h[i]);
    h[1] = sum;
    h.insert(h.end(), body.begin(), body.end());
    return h;
}

// Makes the level-2 header at `at` claim another original size, its header
// CRC kept right, as a forged archive would.
inline void ClaimOriginalSize(std::vector<uint8_t>& archive, size_t at, uint32_t size) {
    for (int i = 0; i < 4; ++i) archive[at + 11 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
    archive[at + 27] = archive[at + 28] = 0;
    const size_t headerSize = archive[at] | (archive[at + 1] << 8);
    const uint16_t crc = archiver::LzhCrc16(std::span<const uint8_t>(archive.data() + at, headerSize));
    archive[at + 27] = static_cast<uint8_t>(crc);
    archive[at + 28] = static_cast<uint8_t>(crc >> 8);
}

// Where each member's header begins in an archive of level-2 headers.
inline std::vector<size_t> HeaderOffsets(const std::vector<uint8_t>& archive) {
    std::vector<size_t> at;
    for (size_t p = 0; p + 22 < archive.size() && archive[p] != 0;) {
        at.push_back(p);
        const size_t headerSize = archive[p] | (archive[p + 1] << 8);
        const uint32_t packed = archive[p + 7] | (archive[p + 8] << 8) | (archive[p + 9] << 16) |
                                (static_cast<uint32_t>(archive[p + 10]) << 24);
        p += headerSize + packed;
    }
    return at;
}

// True when the `lha` on the path can create archives: lhasa installs an
// `lha` that only extracts. Tried in `scratch`, which is left as it was.
inline bool LhaCanCreate(const std::filesystem::path& scratch) {
    const std::filesystem::path probe = scratch / "lha-probe.txt", made = scratch / "lha-probe.lzh";
    WriteFile(probe, Bytes("probe"));
    const std::string cmd = "cd '" + scratch.string() + "' && lha a lha-probe.lzh lha-probe.txt >/dev/null 2>&1";
    const bool ok = std::system(cmd.c_str()) == 0 && std::filesystem::is_regular_file(made);
    std::error_code ec;
    std::filesystem::remove(probe, ec);
    std::filesystem::remove(made, ec);
    return ok;
}

// Bytes shaped like a song: a header, then runs of similar events with
// small variations, as real SMF data compresses.
inline std::string SongLikeBytes(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s = "MThd";
    s += std::string("\0\0\0\6\0\1\0\2\1\xE0", 10);
    while (s.size() < size) {
        const int note = 36 + static_cast<int>(rng() % 48);
        s += static_cast<char>(rng() % 8 == 0 ? 0x83 : 0x60);
        s += static_cast<char>(0x90);
        s += static_cast<char>(note);
        s += static_cast<char>(64 + rng() % 40);
        s += static_cast<char>(0x60);
        s += static_cast<char>(0x80);
        s += static_cast<char>(note);
        s += static_cast<char>(0);
    }
    s.resize(size);
    return s;
}

}  // namespace velmora::test
