// An independent check: TiMidity++ (where installed) converts the samples
// too (timidity -Om), and its notes must match ours in key, channel, start
// and length. It writes its own division and may be one of its ticks off.

#include "plugins/rcpcv/RcpConvert.h"
#include "tests/plugins/rcpcv/ConversionView.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path p = fs::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

Bytes ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct TimedNote {
    uint8_t channel;
    uint8_t key;
    double start;   // in quarter notes
    double length;
};

// The notes of a format 0 or 1 file. TiMidity++ 2.14 writes a second time
// signature that declares four bytes and holds two; when the track does
// not read cleanly, it is read again with that in mind.
std::optional<std::vector<TimedNote>> ReadNotes(const Bytes& b) {
    if (b.size() < 14 || std::string(b.begin(), b.begin() + 4) != "MThd") return std::nullopt;
    const uint32_t division = (b[12] << 8) | b[13];
    if (division == 0 || (division & 0x8000) != 0) return std::nullopt;
    std::vector<TimedNote> notes;
    size_t pos = 14;
    while (pos + 8 <= b.size()) {
        const uint32_t length = (uint32_t{b[pos + 4]} << 24) | (b[pos + 5] << 16) | (b[pos + 6] << 8) | b[pos + 7];
        const size_t start = pos + 8;
        const size_t end = std::min(b.size(), start + length);
        pos = start + length;
        bool read = false;
        for (int attempt = 0; attempt < 2 && !read; ++attempt) {
            std::vector<TimedNote> trackNotes;
            std::map<std::pair<int, int>, uint32_t> open;
            size_t i = start;
            uint32_t tick = 0;
            uint8_t status = 0;
            bool ok = true;
            const auto vlq = [&](uint32_t& v) {
                v = 0;
                for (int n = 0; n < 4 && i < end; ++n) {
                    const uint8_t c = b[i++];
                    v = (v << 7) | (c & 0x7F);
                    if ((c & 0x80) == 0) return true;
                }
                return false;
            };
            while (ok && i < end) {
                uint32_t delta = 0;
                if (!vlq(delta)) break;
                tick += delta;
                if (i >= end) break;
                if (b[i] & 0x80) status = b[i++];
                else if (status == 0) { ok = false; break; }
                if (status == 0xFF) {
                    if (i + 1 > end) break;
                    const uint8_t type = b[i++];
                    uint32_t len = 0;
                    if (!vlq(len)) { ok = false; break; }
                    if (attempt == 1 && type == 0x58 && len == 4 && i + 2 < end && b[i + 2] == 0) len = 2;
                    i += len;
                    status = 0;
                    if (type == 0x2F) break;
                } else if (status == 0xF0 || status == 0xF7) {
                    uint32_t len = 0;
                    if (!vlq(len)) { ok = false; break; }
                    i += len;
                    status = 0;
                } else {
                    const int kind = status & 0xF0;
                    const size_t n = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
                    if (i + n > end || b[i] > 0x7F || (n == 2 && b[i + 1] > 0x7F)) { ok = false; break; }
                    const std::pair<int, int> k{status & 0x0F, b[i]};
                    if (kind == 0x90 && b[i + 1] != 0) {
                        open[k] = tick;
                    } else if (kind == 0x80 || kind == 0x90) {
                        if (auto it = open.find(k); it != open.end()) {
                            trackNotes.push_back({static_cast<uint8_t>(k.first), static_cast<uint8_t>(k.second),
                                                  double(it->second) / division, double(tick - it->second) / division});
                            open.erase(it);
                        }
                    }
                    i += n;
                }
            }
            if (ok) {
                notes.insert(notes.end(), trackNotes.begin(), trackNotes.end());
                read = true;
            }
        }
        if (!read) return std::nullopt;
    }
    std::sort(notes.begin(), notes.end(), [](const TimedNote& a, const TimedNote& b) {
        return std::tie(a.start, a.channel, a.key) < std::tie(b.start, b.channel, b.key);
    });
    return notes;
}

class RcpAgainstTimidity : public testing::TestWithParam<const char*> {};

TEST_P(RcpAgainstTimidity, SameNotes) {
    const std::string timidity = FindProgram("timidity");
    if (timidity.empty()) GTEST_SKIP() << "timidity is not installed";
    const fs::path sample = fs::path(VELMORA_RCP_SAMPLES) / GetParam();
    const fs::path out = fs::path(testing::TempDir()) / (std::string("timidity-") + GetParam() + ".mid");
    const std::string command = "'" + timidity + "' -Om -o '" + out.string() + "' '" + sample.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::optional<std::vector<TimedNote>> theirs = ReadNotes(ReadAll(out));
    ASSERT_TRUE(theirs) << "timidity's file does not read";
    const Bytes theirBytes = ReadAll(out);
    const double theirTick = 1.0 / ((theirBytes[12] << 8) | theirBytes[13]);

    const rcpcv::ConvertResult r = rcpcv::ConvertRcp(ReadAll(sample));
    ASSERT_TRUE(r.conversion);
    const std::optional<std::vector<TimedNote>> ours = ReadNotes(rcpcv::WriteSmf(*r.conversion));
    ASSERT_TRUE(ours);
    ASSERT_EQ(ours->size(), theirs->size());
    for (size_t i = 0; i < ours->size(); ++i) {
        const TimedNote& a = (*ours)[i];
        const TimedNote& b = (*theirs)[i];
        EXPECT_EQ(a.key, b.key) << "note " << i;
        EXPECT_EQ(a.channel, b.channel) << "note " << i;
        EXPECT_NEAR(a.start, b.start, theirTick * 1.01) << "note " << i;
        EXPECT_NEAR(a.length, b.length, 2 * theirTick * 1.01) << "note " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, RcpAgainstTimidity, testing::Values("scale.rcp", "scale-g36.rcp"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
}  // namespace velmora::test
