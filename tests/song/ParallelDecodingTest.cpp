// Decoding the tracks side by side must give exactly the song, or exactly the
// message, that reading them one after the other gives: every event, row,
// body, tempo entry, label and title. Each case reads its file both ways and
// compares a full text of the result.

#include "song/SmfReader.h"

#include "Recorders.h"
#include "SmfBuilder.h"
#include "TempFolder.h"
#include "song/LoadSong.h"
#include "song/Rmi.h"
#include "song/SongMessages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace velmora {
namespace {

using namespace velmora::test;

// Everything a reader result holds, one item a line, so that a difference
// shows as the first differing line.
std::string ResultText(const SmfResult& r) {
    std::ostringstream out;
    if (!r.song) {
        out << "error " << r.error << '\n';
        return out.str();
    }
    const Song& s = *r.song;
    out << "format " << s.smfFormat << " tracks " << s.trackCount << '/' << s.tracks.size() << " timebase " << s.timeBase
        << " smpte " << s.smpte << " lastTick " << s.lastTick << " lengthMs " << s.songLengthMs << " lengthSec "
        << s.lengthSec << " qpb " << int{s.quartersPerBar} << " beat " << s.beatLabel.value_or("none") << " title "
        << s.title << '\n';
    for (const TempoEntry& t : s.tempo.entries()) out << "tempo " << t.tick << ' ' << t.value << ' ' << t.time << '\n';
    for (size_t t = 0; t < s.tracks.size(); ++t) {
        out << "track " << t + 1 << " length " << s.tracks[t].length << '\n';
        for (const Event& e : s.tracks[t].events)
            out << e.tick << ' ' << e.ms << ' ' << int{e.status} << ' ' << int{e.data1} << ' ' << int{e.data2} << ' '
                << int{e.dataCount} << ' ' << e.body << '\n';
    }
    for (const Body& b : s.bodies) out << "body " << b.offset << ' ' << b.length << ' ' << int{b.metaType} << '\n';
    out << "bytes " << HexDump(s.bodyBytes) << '\n';
    return out.str();
}

// Reads the file both ways; returns true when they agree, reporting otherwise.
testing::AssertionResult BothWaysAgree(const Bytes& file) {
    const std::string serial = ResultText(ReadSmf(file, {}, TrackDecoding::Serial));
    const std::string parallel = ResultText(ReadSmf(file, {}, TrackDecoding::Parallel));
    if (serial == parallel) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "file " << HexDump(file) << "\nserial:\n" << serial << "parallel:\n" << parallel;
}

Bytes FileBytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ParallelDecoding, EveryFixtureReadsTheSameBothWays) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(VELMORA_FIXTURES) / "song")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".mid" && ext != ".rmi") continue;
        Bytes file = FileBytesOf(entry.path());
        if (ext == ".rmi") {
            const std::optional<size_t> at = FindEmbeddedSmf(file);
            ASSERT_TRUE(at) << entry.path();
            file.erase(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(*at));
        }
        EXPECT_TRUE(BothWaysAgree(file)) << entry.path();
        ++files;
    }
    EXPECT_GE(files, 10);
}

// A song in which every track adds something the merge has to put in file
// order: bodies in most tracks, titles that do and do not name the song,
// time signatures in several tracks, a tempo change in a later track at a
// tick the first track also changes at, and an unknown chunk between tracks.
Bytes MultiTrackSong() {
    const Bytes conductor = TrackData({{0, Meta(0x03, Text("Conductor"))}, {0, Tempo(500000)}, {0, TimeSig(4, 2)},
                                       {480, Tempo(400000)}, {960, Tempo(600000)}, {0, kEndOfTrack}});
    const Bytes piano = TrackData({{0, Meta(0x03, Text("Piano"))}, {0, SysEx({0x41, 0x10, 0x42, 0x12, 0xF7})},
                                   {0, {0xC0, 1}}, {0, {0x90, 60, 100}}, {120, {62, 100}}, {120, {0x80, 60, 0}},
                                   {0, {0xE0, 0, 64}}, {200, {0xB0, 7, 100}}, {0, kEndOfTrack}});
    const Bytes strings = TrackData({{10, Meta(0x01, Text("Strings text"))}, {0, TimeSig(3, 3)}, {0, {0x91, 64, 90}},
                                     {470, Tempo(300000)}, {0, {0x81, 64, 0}}, {5, {0xD1, 40}}, {0, kEndOfTrack}});
    const Bytes drums = TrackData({{0, {0x99, 36, 127}}, {1, {38, 100}}, {1, {42, 80}}, {100, {0x89, 36, 0}},
                                   {0, SysEx({0x7E, 0x7F, 0x09, 0x01, 0xF7})}, {960, TimeSig(6, 3)},
                                   {1000, Meta(0x01, Text("late text"))}, {0, kEndOfTrack}});
    return Cat({Header(1, 5, 480), Chunk("MTrk", conductor), Chunk("MTrk", piano), Chunk("XFIH", {1, 2, 3}),
                Chunk("MTrk", strings), Chunk("MTrk", drums), Chunk("MTrk", TrackData({{0, kEndOfTrack}}))});
}

// Small changes at random places; most of them damage an event, a length or
// a chunk header somewhere in the song.
Bytes Damaged(const Bytes& seed, std::mt19937& rng) {
    Bytes b = seed;
    const int edits = std::uniform_int_distribution<int>(1, 6)(rng);
    for (int i = 0; i < edits && !b.empty(); ++i) {
        const size_t at = std::uniform_int_distribution<size_t>(0, b.size() - 1)(rng);
        switch (rng() % 5) {
        case 0: b[at] = static_cast<uint8_t>(rng()); break;
        case 1: b[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 2: b.erase(b.begin() + static_cast<std::ptrdiff_t>(at)); break;
        case 3: b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng())); break;
        default: b.resize(at); break;  // cut off
        }
    }
    return b;
}

TEST(ParallelDecoding, RandomlyDamagedMultiTrackSongsReadTheSameBothWays) {
    const Bytes seed = MultiTrackSong();
    ASSERT_TRUE(BothWaysAgree(seed));
    std::mt19937 rng(20261220);
    int songs = 0, errors = 0;
    for (int round = 0; round < 4000; ++round) {
        const Bytes file = Damaged(seed, rng);
        ASSERT_TRUE(BothWaysAgree(file)) << "round " << round;
        (ReadSmf(file, {}, TrackDecoding::Serial).song ? songs : errors) += 1;
    }
    // Both outcomes are exercised, or the comparison proves little.
    EXPECT_GT(songs, 500);
    EXPECT_GT(errors, 200);
}

struct MergeCase {
    const char* name;
    Bytes file;
    std::string expect;  // a line the result text must hold
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

class Merges : public testing::TestWithParam<MergeCase> {};

TEST_P(Merges, LikeTheSerialRead) {
    const MergeCase& c = GetParam();
    ASSERT_TRUE(BothWaysAgree(c.file));
    EXPECT_NE(ResultText(ReadSmf(c.file, {}, TrackDecoding::Parallel)).find(c.expect), std::string::npos)
        << ResultText(ReadSmf(c.file, {}, TrackDecoding::Parallel));
}

const Bytes kNote = {0x90, 60, 100};

INSTANTIATE_TEST_SUITE_P(
    ParallelDecoding, Merges,
    testing::Values(
        // The message names the event before the bad byte, and for a body that
        // is its row across the whole file: 3 here, after two earlier tracks' bodies.
        MergeCase{"ErrorShowsTheRowInFileOrder",
                  Smf(1, 480, {TrackData({{0, Tempo(500000)}}), TrackData({{0, SysEx({1, 0xF7})}}),
                               TrackData({{0, Meta(0x01, Text("x"))}, {0, {0x40}}})}),
                  std::string(msg::kEventBefore) + "FF 0 3"},
        MergeCase{"FirstFailingTrackGivesTheMessage",
                  Smf(1, 480, {TrackData({{0, kNote}}), Bytes{0x80, 0x80, 0x80, 0x80, 0x00}, TrackData({{0, {0x40}}})}),
                  "error " + std::string(msg::kDamaged)},
        MergeCase{"FailingTrackAfterAGoodOne",
                  Smf(1, 480, {TrackData({{0, kNote}}), TrackData({{0, kNote}}), Bytes{0x80, 0x80, 0x80, 0x80, 0x00}}),
                  "error " + std::string(msg::kDamaged)},
        MergeCase{"ErrorInTheFirstTrack",
                  Smf(1, 480, {TrackData({{0, {0x40}}}), TrackData({{0, kNote}})}), "error "},
        MergeCase{"TextOfALaterTrackNamesTheSong",
                  Smf(1, 480, {TrackData({{0, kNote}}), TrackData({{0, Meta(0x03, Text("not a title"))}}),
                               TrackData({{0, Meta(0x01, Text("third"))}}), TrackData({{0, Meta(0x01, Text("fourth"))}})}),
                  "title third\n"},
        MergeCase{"LastTimeSignatureOfTheLastTrackRules",
                  Smf(1, 480, {TrackData({{0, TimeSig(2, 2)}}), TrackData({{0, TimeSig(3, 2)}, {0, TimeSig(5, 2)}}),
                               TrackData({{0, kNote}}), TrackData({{0, TimeSig(7, 3)}}), TrackData({{0, kNote}})}),
                  "beat 7/8"},
        MergeCase{"LaterTrackTempoAtTheSameTickRulesAfterTheFirstTracks",
                  Smf(1, 480, {TrackData({{480, Tempo(250000)}}), TrackData({{480, Tempo(1000000)}, {480, kNote}}),
                               TrackData({{960, kNote}})}),
                  "tempo 480 1000000 500\n"},
        MergeCase{"OnlyTheFirstTrack", Smf(0, 480, {TrackData({{0, Meta(0x03, Text("solo"))}, {10, kNote}})}),
                  "title solo\n"},
        MergeCase{"NoTracksAtAll", Header(1, 3, 480), "error " + std::string(msg::kDamaged)},
        MergeCase{"SmpteTimingIgnoresTempo",
                  Smf(1, 0xE728, {TrackData({{0, Tempo(100000)}}), TrackData({{0, Tempo(200000)}, {40, kNote}})}),
                  "smpte 1"},
        MergeCase{"CutOffLastTrackPlaysAsFarAsItGoes",
                  Cat({Header(1, 3, 480), Chunk("MTrk", TrackData({{0, kNote}})),
                       Chunk("MTrk", TrackData({{0, SysEx({1, 2})}})), Text("MTrk"), Be32(100), {0, 0x90, 1, 1, 5, 0x80}}),
                  "track 3 length 6\n"}),
    [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

// A file large enough for the loader to decode it on several threads, while
// it gives back the bytes each thread has read: no thread may lose bytes it
// still has to read.
TEST(ParallelDecoding, LoaderGivesBackReadBytesWithoutLosingAny) {
    std::vector<Bytes> tracks(7);
    tracks[0] = TrackData({{0, Tempo(500000)}, {10000, Tempo(400000)}, {0, kEndOfTrack}});
    std::mt19937 rng(7);
    for (size_t t = 1; t < tracks.size(); ++t) {
        Bytes& d = tracks[t];
        for (int i = 0; i < 300000; ++i) {
            d.push_back(static_cast<uint8_t>(rng() % 8));
            if (i % 5000 == 0) {
                const Bytes sysex = SysEx({0x41, static_cast<uint8_t>(t), static_cast<uint8_t>(i % 128), 0xF7});
                d.insert(d.end(), sysex.begin(), sysex.end());
                d.push_back(0);
            }
            d.insert(d.end(), {static_cast<uint8_t>(0x90 | t), static_cast<uint8_t>(rng() % 128), static_cast<uint8_t>(rng() % 128)});
        }
    }
    Bytes file = Header(1, static_cast<uint16_t>(tracks.size()), 480);
    for (const Bytes& d : tracks) {
        const Bytes c = Chunk("MTrk", d);
        file.insert(file.end(), c.begin(), c.end());
    }
    ASSERT_GT(file.size(), size_t{4} << 20) << "the loader decodes smaller files on one thread";

    TempFolder folder;
    RecordingView view;
    RecordingMessages messages;
    std::string formatText = "SMF Format ";
    SmfResult loaded;
    loaded.song = LoadSong(folder.write("big.mid", file), "big.mid", formatText, view, messages);
    ASSERT_TRUE(loaded.song);
    loaded.song->title.clear();  // the loader names an untitled song after its file
    EXPECT_EQ(ResultText(loaded), ResultText(ReadSmf(file, {}, TrackDecoding::Serial)));
}

}  // namespace
}  // namespace velmora
