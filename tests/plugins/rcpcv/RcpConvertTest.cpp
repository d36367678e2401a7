// The converter core: the two sample songs give exactly their notes, tempo
// and signatures; small built songs, one table per kind of command.

#include "plugins/rcpcv/RcpConvert.h"
#include "tests/plugins/rcpcv/ConversionView.h"
#include "tests/support/RcpBuilder.h"
#include "tests/support/RcpSamples.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

using rcpcv::Conversion;
using rcpcv::ConvertRcp;
using rcpcv::SourceType;
using Bytes = std::vector<uint8_t>;

// A refused input records a non-fatal failure that shows the converter's own error text, then
// hands back an empty Conversion. That result has no tracks, so a test should check the track
// count before it indexes c.tracks when its input might be refused.
Conversion Convert(const Bytes& bytes, const rcpcv::Limits& limits = {}) {
    rcpcv::ConvertResult r = ConvertRcp(bytes, limits);
    EXPECT_TRUE(r.conversion.has_value()) << r.error;
    return r.conversion ? std::move(*r.conversion) : Conversion{};
}

// One track on channel 1 with these records.
RcpBuilder OneTrack(std::vector<Bytes> records, bool g36 = false) {
    // The records must already fit the layout: with g36 set each one is six bytes, as G makes
    // them, otherwise four bytes, as R makes them.
    RcpBuilder b;
    b.g36 = g36;
    b.tracks.push_back({});
    b.tracks[0].records = std::move(records);
    return b;
}

// Reads the notes of the whole conversion, not of a single track, ordered by track, start tick and
// key. Expected lists have to be written in that same order, because the vectors are compared
// element by element.
std::vector<Note> NotesOfTrack(const Conversion& c) {
    bool hanging = false;
    std::vector<Note> n = NotesOf(c, &hanging);
    EXPECT_FALSE(hanging) << "a note without its note-off";
    return n;
}

// Keeps the order and the duplicates of its input, so two notes struck together give the same tick
// twice.
std::vector<uint32_t> Ons(const std::vector<Note>& notes) {
    std::vector<uint32_t> out;
    for (const Note& n : notes) out.push_back(n.on);
    return out;
}

// The keys come in order of their notes' start within a track, not in order of pitch.
std::vector<uint8_t> Keys(const std::vector<Note>& notes) {
    std::vector<uint8_t> out;
    for (const Note& n : notes) out.push_back(n.key);
    return out;
}

// ---- the sample songs ----

TEST(RcpSamples, FourByteLayoutGivesItsScale) {
    // The four-byte song covers two note lengths: eight notes 48 ticks apart, then eight 24 ticks
    // apart, which gives 8 * 48 + 8 * 24 = 576 ticks in all.
    const Conversion c = Convert(ScaleSong());
    EXPECT_EQ(c.type, SourceType::Rcm25F);
    EXPECT_EQ(c.division, 48);
    ASSERT_EQ(c.tracks.size(), 2u) << "only track 1 holds music";
    // Entry n names the place in the source file that output track n came from. Source tracks
    // count from 1, and the conductor, which has no source track, holds 0.
    EXPECT_EQ(c.sourceTrack, (std::vector<uint32_t>{0, 1}));

    const std::vector<Message> tempo = EventsStarting(c, 0, {0xFF, 0x51});
    // The size is asserted, not just expected, because the next line reads element 0.
    ASSERT_EQ(tempo.size(), 1u);
    EXPECT_EQ(tempo[0].bytes, (Bytes{0xFF, 0x51, 0x07, 0xA1, 0x20})) << "500 000 us";
    // The denominator is stored as a power of two, so 4, 2 means 4/4. The last two bytes are the
    // MIDI clocks per metronome click and the 32nd notes per quarter.
    EXPECT_EQ(EventsStarting(c, 0, {0xFF, 0x58})[0].bytes, (Bytes{0xFF, 0x58, 4, 2, 24, 8}));
    EXPECT_EQ(EventsStarting(c, 0, {0xFF, 0x59})[0].bytes, (Bytes{0xFF, 0x59, 0, 0}));
    EXPECT_EQ(EventsStarting(c, 0, {0xFF, 0x03})[0].bytes, (Bytes{0xFF, 0x03, 'S', 'c', 'a', 'l', 'e', ' ', 's', 'o', 'n', 'g'}));

    // Most gates are shorter than their step, but keys 64 and 65 are held for the full 48 ticks,
    // so their releases fall on the very tick where the next note starts.
    const std::vector<Note> expected = {
        {1, 0, 60, 0, 40},    {1, 0, 62, 48, 88},   {1, 0, 64, 96, 144},  {1, 0, 65, 144, 192},
        {1, 0, 67, 192, 232}, {1, 0, 69, 240, 280}, {1, 0, 71, 288, 328}, {1, 0, 72, 336, 376},
        {1, 0, 72, 384, 404}, {1, 0, 71, 408, 428}, {1, 0, 69, 432, 452}, {1, 0, 67, 456, 476},
        {1, 0, 65, 480, 500}, {1, 0, 64, 504, 524}, {1, 0, 62, 528, 548}, {1, 0, 60, 552, 572},
    };
    EXPECT_EQ(NotesOfTrack(c), expected);
    // The track ends after the step of the last note, 552 + 24 = 576, and not at its release on
    // tick 572.
    EXPECT_EQ(EndOf(c, 1), 576u);

    // At 144 and 192 the note ending there is released before the next starts.
    const auto& events = c.tracks[1].events;
    // Looks for two neighbouring events on tick 144: the release of key 64 and the strike of key
    // 65. A synthesizer plays events of one tick in file order, so the order has to be checked on
    // the raw events; the sorted note list does not show it.
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        if (events[i].tick != 144 || events[i + 1].tick != 144) continue;
        // Byte 2 is the velocity, which is 0 for a release here, whichever of the two note-off
        // forms is used.
        EXPECT_EQ(c.tracks[1].bytes(events[i])[2], 0) << "the note-off comes first";
        EXPECT_NE(c.tracks[1].bytes(events[i + 1])[2], 0);
    }
}

TEST(RcpSamples, SixByteLayoutGivesItsScale) {
    const Conversion c = Convert(ScaleSongG36());
    // The file ends with an "RCFW" stamp, so it counts as written by the Windows edition.
    EXPECT_EQ(c.type, SourceType::RcmWin95);
    EXPECT_EQ(c.division, 48);
    ASSERT_EQ(c.tracks.size(), 2u);
    EXPECT_EQ(EventsStarting(c, 0, {0xFF, 0x51})[0].bytes, (Bytes{0xFF, 0x51, 0x07, 0xA1, 0x20}));
    EXPECT_EQ(EventsStarting(c, 0, {0xFF, 0x58})[0].bytes, (Bytes{0xFF, 0x58, 4, 2, 24, 8}));
    std::vector<Note> expected;
    const uint8_t keys[] = {60, 62, 64, 65, 67, 69, 71, 72};
    // Each note sounds for 36 of its 48 ticks; the second one, for example, runs from 48 to 84.
    for (uint32_t i = 0; i < 8; ++i) expected.push_back({1, 0, keys[i], i * 48, i * 48 + 36});
    EXPECT_EQ(NotesOfTrack(c), expected);
    // Eight steps of 48 ticks make 384, although the last release is already at 7 * 48 + 36 = 372.
    EXPECT_EQ(EndOf(c, 1), 384u);
}

// ---- telling the variants apart ----

struct TypeCase {
    const char* name;
    bool g36;
    // The count written into the file header. It is independent of the one track that is really
    // built, which lets a case claim 36 or 99 tracks with a tiny file.
    uint16_t trackCount;
    // Whether the builder appends the closing stamp that marks the Windows edition.
    bool trailer;
    SourceType type;
};

class RcpSourceType : public testing::TestWithParam<TypeCase> {};

// Besides the detected type, each case checks that its single note survives, so that telling the
// variants apart does not disturb how the records are read.
TEST_P(RcpSourceType, FollowsLayoutTrackCountAndTrailer) {
    const TypeCase& k = GetParam();
    // The two helpers take their arguments in different orders: G wants key, velocity, step, gate,
    // while R wants key, step, gate, velocity. Both calls describe the same note.
    RcpBuilder b = OneTrack({k.g36 ? G(60, 100, 48, 40) : R(60, 48, 40, 100)}, k.g36);
    b.trackCount = k.trackCount;
    b.trailer = k.trailer;
    const Conversion c = Convert(b.build());
    EXPECT_EQ(c.type, k.type);
    EXPECT_EQ(NotesOfTrack(c).size(), 1u);
}

// In the four-byte layout a track count of 0 marks the early type, and 18 or 36 the later one. In
// the six-byte layout the trailer alone is enough for RcmWin95, and so is a count of 99 without a
// trailer.
INSTANTIATE_TEST_SUITE_P(
    Cases, RcpSourceType,
    testing::Values(TypeCase{"early_rcp", false, 0, false, SourceType::Rcm20},
                    TypeCase{"rcp_18", false, 18, false, SourceType::Rcm25F},
                    TypeCase{"r36", false, 36, false, SourceType::Rcm25F},
                    TypeCase{"g36", true, 36, false, SourceType::Rcm25G},
                    TypeCase{"g18", true, 18, false, SourceType::Rcm25G},
                    TypeCase{"g36_trailer", true, 36, true, SourceType::RcmWin95},
                    TypeCase{"g_99_tracks", true, 99, false, SourceType::RcmWin95}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- notes and time: ties, re-strikes, gates, rests, shifts ----

struct NoteCase {
    const char* name;
    std::vector<Bytes> records;
    std::vector<Note> notes;  // track 1, channel 0
    // Tick of the end-of-track event. It is the later of the summed steps and the last release:
    // steps of 24 + 24 with a first gate of 96 end at 96, not 48.
    uint32_t end;
    // Semitones added to the keys of the song, on top of the track's own shift: key 60 with bias 2
    // and shift 5 sounds as 67.
    int8_t playBias = 0;
    // The low seven bits are a signed number of semitones, so 0x7F is -1 and turns key 60 into 59.
    // With bit 0x80 set the key is left as written and the play bias is ignored too.
    uint8_t keyShift = 0;
    // Ticks the whole track is moved by, read as a signed byte: 10 delays it, 0xF6 is -10 and
    // pulls it forward. Where that would put a start before 0, the note starts at 0 and keeps its
    // moved release, so 0..24 becomes 0..14.
    uint8_t stepShift = 0;
    // A count of 0 makes the file an early one, which changes how an out-of-range step shift is
    // read.
    uint16_t trackCount = 18;
};

class RcpNotes : public testing::TestWithParam<NoteCase> {};

TEST_P(RcpNotes, GiveTheseNotes) {
    const NoteCase& k = GetParam();
    RcpBuilder b = OneTrack(k.records);
    // The play bias belongs to the song and the two shifts to the track, so they are set on
    // different objects of the builder.
    b.playBias = k.playBias;
    b.trackCount = k.trackCount;
    b.tracks[0].keyShift = k.keyShift;
    b.tracks[0].stepShift = k.stepShift;
    const Conversion c = Convert(b.build());
    EXPECT_EQ(NotesOfTrack(c), k.notes);
    // A track that yields no events is left out of the conversion, and EndOf would then index a
    // track that does not exist.
    if (c.tracks.size() > 1) {
        EXPECT_EQ(EndOf(c, 1), k.end);
    }
}

// A gate longer than the step ties the note to a following one of the same key, and the later
// record then sets the release. With steps of 24, gates 48 and 24 give 0..48, while gates 96 and 4
// give 0..28, so a tie can also shorten. A gate equal to the step does not tie: the key is
// released at 24 and struck again. Rests and dropped notes still take their step, which is why the
// note after them starts later.
INSTANTIATE_TEST_SUITE_P(
    Cases, RcpNotes,
    testing::Values(
        NoteCase{"tie_gate_beyond_next_note", {R(60, 24, 48, 100), R(60, 24, 24, 100)}, {{1, 0, 60, 0, 48}}, 48},
        NoteCase{"tie_can_shorten", {R(60, 24, 96, 100), R(60, 24, 4, 100)}, {{1, 0, 60, 0, 28}}, 48},
        NoteCase{"gate_equal_to_step_strikes_again",
                 {R(60, 24, 24, 100), R(60, 24, 24, 100)},
                 {{1, 0, 60, 0, 24}, {1, 0, 60, 24, 48}},
                 48},
        NoteCase{"gate_longer_than_step_overlaps_other_keys",
                 {R(60, 24, 96, 100), R(62, 24, 24, 100)},
                 {{1, 0, 60, 0, 96}, {1, 0, 62, 24, 48}},
                 96},
        NoteCase{"zero_gate_and_zero_velocity_are_rests",
                 {R(60, 24, 0, 100), R(62, 24, 24, 0), R(64, 24, 24, 100)},
                 {{1, 0, 64, 48, 72}},
                 72},
        NoteCase{"rest_leaves_a_sounding_key_alone", {R(60, 24, 96, 100), R(60, 24, 0, 100)}, {{1, 0, 60, 0, 96}}, 96},
        NoteCase{"key_shift_and_play_bias_add", {R(60, 24, 24, 100)}, {{1, 0, 67, 0, 24}}, 24, 2, 0x05},
        NoteCase{"negative_key_shift", {R(60, 24, 24, 100)}, {{1, 0, 59, 0, 24}}, 24, 0, 0x7F},
        NoteCase{"rhythm_track_key_shift_off_ignores_bias", {R(36, 24, 24, 100)}, {{1, 0, 36, 0, 24}}, 24, -12, 0x80},
        NoteCase{"shifted_out_of_range_dropped", {R(120, 24, 24, 100), R(60, 24, 24, 100)}, {{1, 0, 70, 24, 48}}, 48,
                 10},
        NoteCase{"velocity_above_127_dropped", {R(60, 24, 24, 0x90), R(62, 24, 24, 100)}, {{1, 0, 62, 24, 48}}, 48},
        NoteCase{"step_shift_delays_the_track", {R(60, 24, 24, 100)}, {{1, 0, 60, 10, 34}}, 34, 0, 0, 10},
        NoteCase{"negative_step_shift_clamps_at_start",
                 {R(60, 24, 24, 100), R(62, 24, 24, 100)},
                 {{1, 0, 60, 0, 14}, {1, 0, 62, 14, 38}},
                 38, 0, 0, 0xF6},
        // An early file (no track count) whose shift reads out of range
        // signed holds it unsigned: 0x9C is 156 ticks, not -100.
        NoteCase{"early_file_unsigned_step_shift", {R(60, 24, 24, 100)}, {{1, 0, 60, 156, 180}}, 180, 0, 0, 0x9C, 0},
        NoteCase{"undefined_codes_take_no_time", {R(0x85, 50), R(0xE9, 50), R(60, 24, 24, 100)}, {{1, 0, 60, 0, 24}},
                 24},
        NoteCase{"measure_end_step_bytes_are_not_time",
                 {R(60, 24, 24, 100), R(0xFD, 0xFD, 0xFD, 0xFD), R(62, 24, 24, 100)},
                 {{1, 0, 60, 0, 24}, {1, 0, 62, 24, 48}},
                 48},
        NoteCase{"track_ends_at_first_end_record", {R(60, 24, 24, 100), R(0xFE), R(62, 24, 24, 100)},
                 {{1, 0, 60, 0, 24}}, 24}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- loops and same-measure links ----

struct StructureCase {
    const char* name;
    // 0xF9 opens a loop and 0xF8 closes it with the count in its second byte. 0xFC repeats an
    // earlier measure, with the target offset in its last two bytes, low byte first: 0x34, 0 is
    // record (0x34 - 0x2C) / 4 = 2.
    std::vector<Bytes> records;
    // Start ticks of the notes after loops and links are written out, repeated passes included.
    std::vector<uint32_t> ons;
    uint32_t end;
};

// A link may point at another link: in the chained case record 3 leads to record 2, which leads to
// record 0, so the note starts at 0, 48 and 96. Links that point at themselves, in a circle or
// beyond the track are skipped and take no time. After a repeated measure, playing goes on behind
// the link that called it.
class RcpStructure : public testing::TestWithParam<StructureCase> {};

TEST_P(RcpStructure, PlaysOut) {
    const StructureCase& k = GetParam();
    const Conversion c = Convert(OneTrack(k.records).build());
    EXPECT_EQ(Ons(NotesOfTrack(c)), k.ons);
    // Guards the EndOf call below, which needs the music track to be there.
    ASSERT_EQ(c.tracks.size(), 2u);
    EXPECT_EQ(EndOf(c, 1), k.end);
}

// Records start at offset 0x2C of their track; record n is at 0x2C + 4n.
INSTANTIATE_TEST_SUITE_P(
    Cases, RcpStructure,
    testing::Values(
        StructureCase{"loop_three_passes", {R(0xF9, 1), R(60, 24, 24, 100), R(0xF8, 3)}, {0, 24, 48}, 72},
        StructureCase{"loop_one_pass", {R(0xF9, 1), R(60, 24, 24, 100), R(0xF8, 1)}, {0}, 24},
        StructureCase{"endless_loop_plays_twice", {R(0xF9, 1), R(60, 24, 24, 100), R(0xF8, 0)}, {0, 24}, 48},
        StructureCase{"loop_of_255_is_honoured_when_short",
                      {R(0xF9), R(60, 1, 1, 100), R(0xF8, 255)},
                      [] {
                          // 255 passes of one tick start at 0 to 254. They last 255 ticks, little
                          // more than five beats at time base 48, so the large count is taken as
                          // it stands.
                          std::vector<uint32_t> v;
                          for (uint32_t i = 0; i < 255; ++i) v.push_back(i);
                          return v;
                      }(),
                      255},
        StructureCase{"nested_loops_multiply",
                      {R(0xF9), R(0xF9), R(60, 10, 5, 100), R(0xF8, 2), R(0xF8, 3)},
                      {0, 10, 20, 30, 40, 50},
                      60},
        StructureCase{"loop_end_without_start_ignored", {R(60, 24, 24, 100), R(0xF8, 5)}, {0}, 24},
        StructureCase{"loop_start_without_end_plays_once", {R(0xF9), R(60, 24, 24, 100)}, {0}, 24},
        StructureCase{"same_measure_and_loop",
                      {R(60, 48, 48, 100), R(0xFD), R(62, 48, 48, 100), R(0xFD), R(0xFC, 0, 0x2C, 0), R(0xF9),
                       R(64, 24, 24, 100), R(0xF8, 3), R(0xFD)},
                      {0, 48, 96, 144, 168, 192},
                      216},
        StructureCase{"chained_same_measure",
                      {R(60, 48, 48, 100), R(0xFD), R(0xFC, 0, 0x2C, 0), R(0xFC, 1, 0x34, 0)},
                      {0, 48, 96},
                      144},
        StructureCase{"same_measure_to_itself_skipped", {R(60, 48, 48, 100), R(0xFD), R(0xFC, 1, 0x34, 0)}, {0}, 48},
        StructureCase{"same_measure_beyond_track_skipped", {R(60, 48, 48, 100), R(0xFD), R(0xFC, 0, 0xFC, 0x40)}, {0},
                      48},
        StructureCase{"circular_same_measure_links_skipped",
                      {R(60, 48, 48, 100), R(0xFD), R(0xFC, 0, 0x38, 0), R(0xFC, 0, 0x34, 0), R(62, 48, 48, 100)},
                      {0, 48},
                      96},
        StructureCase{"link_inside_repeated_measure_returns",
                      {R(60, 24, 24, 100), R(0xFC, 0, 0x2C, 0), R(62, 24, 24, 100), R(0xFD), R(0xFC, 0, 0x2C, 0),
                       R(64, 24, 24, 100)},
                      {0, 24, 48, 72, 96},
                      120},
        // The loop frame keeps the return point of the repeated measure it began in.
        StructureCase{"loop_inside_repeated_measure",
                      {R(0xF9), R(60, 24, 24, 100), R(0xF8, 2), R(0xFD), R(0xFC, 0, 0x2C, 0), R(62, 24, 24, 100)},
                      {0, 24, 48, 72, 96},
                      120}),
    [](const auto& info) { return std::string(info.param.name); });

// The six-byte layout can hold counts above 255, which makes room for 5000 here. The default
// limits apply, and the same limits honour the 300 passes in RcpSixByteLayout, since 300 * 24
// ticks are just 150 beats.
TEST(RcpStructureLimits, HugeLoopIsPlayedTwice) {
    // 5000 passes of one beat would be 5000 beats.
    const Conversion c = Convert(OneTrack({G(0xF9), G(60, 100, 48, 40), G(0xF8, 0, 5000)}, true).build());
    EXPECT_EQ(Ons(NotesOfTrack(c)), (std::vector<uint32_t>{0, 48}));
}

// The expansion cap at its edge: with a cap of 10 beats, passes that
// last less than 10 beats in all are honoured, 10 beats or more give two.
struct LoopCapCase {
    const char* name;
    uint8_t passTicks;  // one note of this length per pass, time base 48
    // The count byte in the loop's end record, that is, the passes asked for.
    uint8_t count;
    // The passes expected: the full count while count * passTicks stays below 480, otherwise 2.
    size_t passes;
};

class RcpLoopCap : public testing::TestWithParam<LoopCapCase> {};

TEST_P(RcpLoopCap, PassesBelowTheCapAreHonoured) {
    const LoopCapCase& k = GetParam();
    rcpcv::Limits limits;
    // 10 beats at time base 48 are 480 ticks, the figure the cases below are measured against.
    limits.loopBeatCap = 10;
    // The gate of one tick is far shorter than any pass, so repeats of key 60 never tie into one
    // note and the number of notes equals the number of passes.
    const Conversion c = Convert(OneTrack({R(0xF9), R(60, k.passTicks, 1, 100), R(0xF8, k.count)}).build(), limits);
    EXPECT_EQ(NotesOfTrack(c).size(), k.passes);
}

INSTANTIATE_TEST_SUITE_P(Edges, RcpLoopCap,
                         testing::Values(LoopCapCase{"one_tick_below", 53, 9, 9},        // 477 of 480 ticks
                                         LoopCapCase{"just_below", 47, 10, 10},          // 470
                                         LoopCapCase{"exactly_at_the_cap", 48, 10, 2},   // 480
                                         LoopCapCase{"above_the_cap", 49, 10, 2},        // 490
                                         LoopCapCase{"three_passes_above", 200, 3, 2},   // 600
                                         LoopCapCase{"two_passes_above_stay", 250, 2, 2}),  // 500, two asked
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RcpStructureLimits, RunawayExpansionEndsCleanly) {
    // Endless loops nested deep, each pass 8 bars: bounded by the song-wide
    // record limit, every note still released.
    std::vector<Bytes> records;
    // The loop starts come first and the ends last, so the sixteen loops nest around the same
    // eight notes instead of following one another.
    for (int i = 0; i < 16; ++i) records.push_back(R(0xF9));
    // The gate of 30 outlasts the step of 24, so a key is usually still sounding wherever the
    // record limit stops the expansion. The converter has to release it at the cut.
    for (int i = 0; i < 8; ++i) records.push_back(R(60 + i, 24, 30, 100));
    for (int i = 0; i < 16; ++i) records.push_back(R(0xF8, 200));
    rcpcv::Limits limits;
    limits.records = 20000;
    const Conversion c = Convert(OneTrack(records).build(), limits);
    EXPECT_TRUE(c.cutShort);
    // Starts as true, so the check below passes only because NotesOf has reset it and then found
    // no open note.
    bool hanging = true;
    const std::vector<Note> notes = NotesOf(c, &hanging);
    EXPECT_FALSE(hanging);
    // The cut has to leave a good part of the music; a conversion that gave up and returned
    // nothing would also have no hanging notes.
    EXPECT_GT(notes.size(), 1000u);
}

TEST(RcpStructureLimits, EventLimitKeepsWhatCameBefore) {
    rcpcv::Limits limits;
    // One track alone asks for 100 passes with a note-on and a note-off each, 200 events, so the
    // limit is reached early in the first track.
    limits.events = 10;
    RcpBuilder b = OneTrack({R(0xF9), R(60, 24, 20, 100), R(0xF8, 100)});
    // A second, identical track shows that the limit also holds when there is more music after the
    // point where it was reached.
    b.tracks.push_back(b.tracks[0]);
    const Conversion c = Convert(b.build(), limits);
    EXPECT_TRUE(c.cutShort);
    bool hanging = true;
    // This call fills hanging as well as returning the notes, so it has to come before the check
    // of hanging.
    EXPECT_LE(NotesOf(c, &hanging).size(), 10u);
    EXPECT_FALSE(hanging);
}

// ---- exclusives ----

struct ExclusiveCase {
    const char* name;
    // Stored without the leading 0xF0. Some values from 0x80 up are placeholders: 0x80 and 0x81
    // stand for the two parameters of the calling record, 0x82 for the channel, 0x83 starts the
    // checksum and 0x84 writes it. Any other undefined value, such as 0x85, drops the whole
    // message.
    std::vector<uint8_t> slot0;  // user exclusive 0
    std::vector<Bytes> records;
    // Complete messages from 0xF0 to 0xF7, in the order they are sent.
    std::vector<Bytes> sent;
    // Counted from 0 and put into the messages that carry a channel: channel 2 turns the byte 0x10
    // into 0x12. 0xFF switches the track's channel off.
    uint8_t channel = 0;
};

class RcpExclusive : public testing::TestWithParam<ExclusiveCase> {};

TEST_P(RcpExclusive, SendsThese) {
    const ExclusiveCase& k = GetParam();
    std::vector<Bytes> records = k.records;
    records.push_back(R(60, 24, 24, 100));  // keeps the track from being empty
    RcpBuilder b = OneTrack(records);
    // Record 0x90 sends this slot, and 0x91 the one after it.
    b.userExclusive[0] = k.slot0;
    b.tracks[0].channel = k.channel;
    const Conversion c = Convert(b.build());
    std::vector<Bytes> sent;
    // With the channel off, the closing note is not sent either, so the track can be missing
    // altogether. The list then stays empty, which is what such a case expects.
    if (c.tracks.size() > 1)
        for (const Message& m : EventsStarting(c, 1, {0xF0})) sent.push_back(m.bytes);
    EXPECT_EQ(sent, k.sent);
}

// The checksum brings the sum of the bytes since its start to a multiple of 128. For 40 00 7F 00
// the sum is 0xBF, its low seven bits are 0x3F, and 0x80 - 0x3F = 0x41. A sum of 0x80 gives 0, not
// 0x80, which would not be a valid data byte. Address and device records send nothing themselves:
// they are remembered until a record with a value follows, which is why the two Yamaha messages
// share one address.
INSTANTIATE_TEST_SUITE_P(
    Cases, RcpExclusive,
    testing::Values(
        ExclusiveCase{"user_exclusive_roland_checksum",
                      {0x41, 0x10, 0x42, 0x12, 0x83, 0x40, 0x00, 0x7F, 0x00, 0x84, 0xF7},
                      {R(0x90)},
                      {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}}},
        ExclusiveCase{"user_exclusive_parameters_and_channel",
                      {0x41, 0x10, 0x42, 0x12, 0x83, 0x40, 0x82, 0x80, 0x81, 0x84, 0xF7},
                      {R(0x90, 0, 0x15, 0x02)},
                      {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x03, 0x15, 0x02, 0x26, 0xF7}},
                      3},
        ExclusiveCase{"checksum_of_zero_is_zero",
                      {0x83, 0x40, 0x40, 0x84, 0xF7},
                      {R(0x90)},
                      {{0xF0, 0x40, 0x40, 0x00, 0xF7}}},
        ExclusiveCase{"slot_without_end_gets_one",
                      std::vector<uint8_t>(24, 0x11),
                      {R(0x90)},
                      {[] {
                          // 24 bytes without an 0xF7 among them: the message takes the whole slot,
                          // and the converter adds the frame at both ends.
                          Bytes m{0xF0};
                          m.insert(m.end(), 24, 0x11);
                          m.push_back(0xF7);
                          return m;
                      }()}},
        ExclusiveCase{"empty_slot_sends_nothing", {}, {R(0x91)}, {}},
        ExclusiveCase{"undefined_byte_drops_message", {0x41, 0x85, 0xF7}, {R(0x90)}, {}},
        ExclusiveCase{"parameter_above_7f_drops_message", {0x41, 0x80, 0xF7}, {R(0x90, 0, 0x80, 0)}, {}},
        ExclusiveCase{"channel_exclusive_from_continuations",
                      {},
                      {R(0x98, 0x60), R(0xF7, 0, 0x41, 0x10), R(0xF7, 0, 0x42, 0x12), R(0xF7, 0, 0x83, 0x00),
                       R(0xF7, 0, 0x00, 0x7F), R(0xF7, 0, 0x00, 0x84), R(0xF7, 0, 0xF7, 0xF7)},
                      {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0x00, 0x7F, 0x00, 0x01, 0xF7}}},
        ExclusiveCase{"empty_channel_exclusive_sends_nothing", {}, {R(0x98, 0, 0, 0)}, {}},
        ExclusiveCase{"roland_parameter_default_device",
                      {},
                      {R(0xDD, 0, 0x40, 0x00), R(0xDE, 0, 0x7F, 0x00)},
                      {{0xF0, 0x41, 0x10, 0x16, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}}},
        ExclusiveCase{"roland_parameter_named_device",
                      {},
                      {R(0xDF, 0, 0x10, 0x42), R(0xDD, 0, 0x40, 0x01), R(0xDE, 0, 0x15, 0x01)},
                      {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x15, 0x01, 0x29, 0xF7}}},
        ExclusiveCase{"yamaha_parameter",
                      {},
                      {R(0xD1, 0, 0x10, 0x4C), R(0xD0, 0, 0x08, 0x00), R(0xD2, 0, 0x07, 0x01), R(0xD3, 0, 0x08, 0x40)},
                      {{0xF0, 0x43, 0x10, 0x4C, 0x08, 0x00, 0x07, 0x01, 0xF7},
                       {0xF0, 0x43, 0x10, 0x4C, 0x08, 0x00, 0x08, 0x40, 0xF7}}},
        ExclusiveCase{"dx_and_tx_commands",
                      {},
                      {R(0xC0, 0, 0x81, 0x05), R(0xC3, 0, 0x01, 0x02), R(0xC5, 0, 0x01, 0x3A), R(0xC6, 0, 0x01, 0x02),
                       R(0xCA, 0, 0x01, 0x02)},
                      {{0xF0, 0x43, 0x12, 0x09, 0x01, 0x05, 0xF7},
                       {0xF0, 0x43, 0x12, 0x11, 0x01, 0x02, 0xF7},
                       {0xF0, 0x43, 0x12, 0x15, 0x01, 0x0A, 0x03, 0xF7},
                       {0xF0, 0x43, 0x75, 0x02, 0x10, 0x01, 0x02, 0xF7},
                       {0xF0, 0x43, 0x12, 0x10, 0x7B, 0x01, 0x02, 0xF7}},
                      2},
        ExclusiveCase{"mks7", {}, {R(0xDC, 0, 0x01, 0x02)}, {{0xF0, 0x41, 0x32, 0x00, 0x01, 0x02, 0xF7}}},
        ExclusiveCase{"channel_off_sends_no_exclusive",
                      {0x41, 0x10, 0xF7},
                      {R(0x90), R(0xDE, 0, 0x7F, 0x00)},
                      {},
                      0xFF}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- channel messages, channels and ports ----

struct ChannelCase {
    const char* name;
    std::vector<Bytes> records;
    std::vector<Bytes> sent;  // short messages of track 1, in order
};

class RcpChannelMessages : public testing::TestWithParam<ChannelCase> {};

TEST_P(RcpChannelMessages, SendThese) {
    const ChannelCase& k = GetParam();
    std::vector<Bytes> records = k.records;
    records.push_back(R(0x7F, 0, 0, 0));  // a rest: no notes in the way
    RcpBuilder b = OneTrack(records);
    // Channels count from 0 here, so the expected status bytes end in 4, as in 0xB4 or 0xC4, until
    // a record changes the channel.
    b.tracks[0].channel = 0x04;
    const Conversion c = Convert(b.build());
    std::vector<Bytes> sent;
    // A case whose records are dropped can leave the track without events, and MessagesOf must not
    // be asked for a track that is not there.
    if (c.tracks.size() > 1)
        for (const Message& m : MessagesOf(c, 1))
            if (m.bytes[0] < 0xF0) sent.push_back(m.bytes);
    // The whole list is compared, so the order counts as well: a bank select has to come before
    // its program change to have any effect on it.
    EXPECT_EQ(sent, k.sent);
}

// Both bank records carry the program first and the bank second, but send the bank first. The
// channel record 0xE6 counts from 1: 10 gives channel index 9, and 18 is the second channel of
// port B, index 1. 0 silences the track until the next valid channel, and 40 is out of range and
// leaves the current channel in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, RcpChannelMessages,
    testing::Values(
        ChannelCase{"bank_msb_and_program", {R(0xE2, 0, 0x05, 0x08)}, {{0xB4, 0x00, 0x08}, {0xC4, 0x05}}},
        ChannelCase{"bank_lsb_and_program", {R(0xE1, 0, 0x05, 0x02)}, {{0xB4, 0x20, 0x02}, {0xC4, 0x05}}},
        ChannelCase{"program", {R(0xEC, 0, 0x30)}, {{0xC4, 0x30}}},
        ChannelCase{"control", {R(0xEB, 0, 0x07, 0x64)}, {{0xB4, 0x07, 0x64}}},
        ChannelCase{"channel_aftertouch", {R(0xEA, 0, 0x40)}, {{0xD4, 0x40}}},
        ChannelCase{"key_aftertouch_not_transposed", {R(0xED, 0, 0x3C, 0x20)}, {{0xA4, 0x3C, 0x20}}},
        ChannelCase{"pitch_bend", {R(0xEE, 0, 0x00, 0x50)}, {{0xE4, 0x00, 0x50}}},
        ChannelCase{"data_above_7f_dropped", {R(0xEB, 0, 0x07, 0x90), R(0xEC, 0, 0x80)}, {}},
        ChannelCase{"channel_change", {R(0xE6, 0, 10), R(0xEC, 0, 1)}, {{0xC9, 0x01}}},
        ChannelCase{"channel_change_to_port_b", {R(0xE6, 0, 18), R(0xEC, 0, 1)}, {{0xC1, 0x01}}},
        ChannelCase{"channel_off_sends_nothing", {R(0xE6, 0, 0), R(0xEC, 0, 1), R(0xE6, 0, 1), R(0xEC, 0, 2)},
                    {{0xC0, 0x02}}},
        ChannelCase{"channel_change_out_of_range_ignored", {R(0xE6, 0, 40), R(0xEC, 0, 1)}, {{0xC4, 0x01}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RcpChannels, NoteOffGoesToTheChannelTheNoteBeganOn) {
    // The first note has step 0 and gate 48, so it is still sounding when 0xE6 moves the track to
    // channel index 4 on the same tick. The second note uses the same key, so a release sent to
    // the wrong channel would end the wrong note.
    const Conversion c = Convert(OneTrack({R(60, 0, 48, 100), R(0xE6, 0, 5), R(60, 24, 24, 100)}).build());
    const std::vector<Note> expected = {{1, 0, 60, 0, 48}, {1, 4, 60, 0, 24}};
    std::vector<Note> notes = NotesOfTrack(c);
    // Both notes have the same track, start and key, which NotesOf treats as equal. Sorting by
    // channel gives them a fixed order.
    std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.channel < b.channel; });
    EXPECT_EQ(notes, expected);
}

TEST(RcpChannels, SecondPortIsNamedOnEveryTrack) {
    RcpBuilder b = OneTrack({R(60, 24, 24, 100)});
    // 0x12 combines port B, 0x10, with channel index 2.
    b.tracks.push_back({0x12, 0, 0, 0, "B", {R(62, 24, 24, 100)}});
    const Conversion c = Convert(b.build());
    ASSERT_EQ(c.tracks.size(), 3u);
    EXPECT_EQ(EventsStarting(c, 1, {0xFF, 0x21})[0].bytes, (Bytes{0xFF, 0x21, 0x00}));
    EXPECT_EQ(EventsStarting(c, 2, {0xFF, 0x21})[0].bytes, (Bytes{0xFF, 0x21, 0x01}));
    // Element 1 is the note of the second music track, because notes are sorted by track first.
    // Its channel is 2: the port is told by the meta event and not by the channel.
    EXPECT_EQ(NotesOfTrack(c)[1].channel, 2);
    // With port A only, no port meta at all.
    EXPECT_TRUE(EventsStarting(Convert(OneTrack({R(60, 24, 24, 100)}).build()), 1, {0xFF, 0x21}).empty());
}

TEST(RcpTracks, MutedAndEmptyTracksLeaveNoTrack) {
    RcpBuilder b = OneTrack({R(60, 24, 24, 100)});
    // The fourth value is the track mode, and 1 mutes the track. Its tempo record would double the
    // tempo if it counted.
    b.tracks.push_back({0, 0, 0, 1, "muted", {R(62, 24, 24, 100), R(0xE7, 0, 128)}});
    b.tracks.push_back({0, 0, 0, 0, "empty", {}});
    // A mode other than 0 does not have to mean muted: 0x20 still plays.
    b.tracks.push_back({1, 0, 0, 0x20, "mode 0x20 plays", {R(64, 24, 24, 100)}});
    const Conversion c = Convert(b.build());
    // The kept tracks move together in the output but keep their source numbers, so the fourth
    // source track is output track 2.
    EXPECT_EQ(c.sourceTrack, (std::vector<uint32_t>{0, 1, 4}));
    EXPECT_TRUE(EventsStarting(c, 0, {0xFF, 0x51}).size() == 1) << "a muted track's tempo does not apply";
}

// ---- tempo, key, comments ----

TEST(RcpTempo, ChangesFromTheHeaderTempoGoToTheConductor) {
    // The rate in 0xE7 is in 64ths of the header tempo, not of the tempo in force: 96 after 32
    // gives 110 * 96 / 64 = 165. A rate of 0 is ignored, so tick 96 holds one change.
    RcpBuilder b = OneTrack({R(60, 48, 48, 100), R(0xE7, 0, 32), R(62, 48, 48, 100), R(0xE7, 0, 0), R(0xE7, 48, 96)});
    b.tempo = 110;
    // A channel-OFF track still sets the tempo.
    b.tracks.push_back({0xFF, 0, 0, 0, "conductor", {R(0x7F, 144), R(0xE7, 0, 0x45)}});
    const Conversion c = Convert(b.build());
    const std::vector<Message> tempos = EventsStarting(c, 0, {0xFF, 0x51});
    ASSERT_EQ(tempos.size(), 4u);
    // Puts the three data bytes, highest first, back into microseconds per quarter note. The tempo
    // is cut to whole beats per minute before it is turned into microseconds, and that result is
    // cut too: 60 000 000 / 110 = 545454.5 is written as 545454.
    const auto us = [](const Message& m) { return (uint32_t{m.bytes[2]} << 16) | (m.bytes[3] << 8) | m.bytes[4]; };
    EXPECT_EQ(us(tempos[0]), 545454u);              // 110
    EXPECT_EQ(tempos[1].tick, 48u);
    EXPECT_EQ(us(tempos[1]), 1090909u);             // 110 x 32/64 = 55
    EXPECT_EQ(tempos[2].tick, 96u);
    EXPECT_EQ(us(tempos[2]), 363636u);              // 110 x 96/64 = 165; rate 0 left out
    EXPECT_EQ(tempos[3].tick, 144u);
    EXPECT_EQ(us(tempos[3]), 508474u);              // 110 x 69/64 = 118.59 -> 118
}

TEST(RcpTempo, LaterTrackWinsAtTheSameTick) {
    RcpBuilder b = OneTrack({R(0xE7, 0, 32), R(60, 48, 48, 100)});
    // Both tracks change the tempo on tick 0, the first to 60 and the second to 240.
    b.tracks.push_back({0, 0, 0, 0, "", {R(0xE7, 0, 128), R(62, 48, 48, 100)}});
    const Conversion c = Convert(b.build());
    const std::vector<Message> tempos = EventsStarting(c, 0, {0xFF, 0x51});
    // The header tempo and one change remain; the change from the first track is replaced and not
    // written beside the winner.
    ASSERT_EQ(tempos.size(), 2u);
    EXPECT_EQ(tempos[1].bytes, (Bytes{0xFF, 0x51, 0x03, 0xD0, 0x90}));  // 240
}

TEST(RcpTempo, GradualChangeStepsToItsTarget) {
    // Gradation 128 lasts 45/48 of a quarter note; with time base 48 a step
    // every 2 ticks from 120 to 240.
    const Conversion c = Convert(OneTrack({R(0xE7, 0, 128, 128), R(60, 96, 96, 100)}).build());
    const std::vector<Message> tempos = EventsStarting(c, 0, {0xFF, 0x51});
    ASSERT_GT(tempos.size(), 10u);
    // Element 0 is the header tempo, so the ramp's own steps begin at element 1.
    EXPECT_EQ(tempos[1].tick, 2u);
    // 45 is not a multiple of 2, so the target is written on its own tick, off the grid of the
    // earlier steps.
    EXPECT_EQ(tempos.back().tick, 45u);
    EXPECT_EQ(tempos.back().bytes, (Bytes{0xFF, 0x51, 0x03, 0xD0, 0x90}));
    // A rising tempo means fewer microseconds at each step. Comparing the upper two of the three
    // bytes is enough, since neighbouring steps differ by far more than the lowest byte can hold.
    for (size_t i = 2; i < tempos.size(); ++i) EXPECT_LT(tempos[i].bytes[3] | (tempos[i].bytes[2] << 8), tempos[i - 1].bytes[3] | (tempos[i - 1].bytes[2] << 8));
}

TEST(RcpTempo, GradualDurationsFollowTheTableNotTheFormula) {
    // Where 255 - 30 log2(g) rounds differently from the table, the table holds.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {1, 255}, {2, 225}, {3, 208}, {5, 186}, {7, 171}, {10, 156}, {11, 151}, {50, 86},
        {51, 85}, {100, 56}, {128, 45}, {200, 25}, {254, 15}, {255, 15}, {0, 255}, {300, 15},
    };
    // For gradation 3 the formula gives 207.45, which rounds to 207, but the table says 208; for
    // 200 it gives 25.68, which rounds to 26, against 25. Values outside 1 to 255 take the nearest
    // end: 0 counts as 1, and 300 as 255.
    for (const auto& [gradation, units] : cases) EXPECT_EQ(rcpcv::GradualUnits(gradation), units) << gradation;
}

TEST(RcpTempo, RampStepsAreRoundedDownBothWays) {
    // Time base 96: step i (every 2 units) lies at i * 96 / 48 ticks. From
    // 120 down to 60 over 255 units (gradation 1) the step at 2 units is
    // 120 - 60 * 2 / 255 = 119.53, written 119; rising 60 -> 120 gives 60.47,
    // 60, so the first step written is the one at 6 units (61.41) on tick 12.
    for (const bool falling : {true, false}) {
        // Rate 32 halves the header tempo and 128 doubles it. The three notes last 765 ticks,
        // longer than the ramp's 255 * 96 / 48 = 510, so the track's end does not cut the ramp.
        RcpBuilder b = OneTrack({R(0xE7, 0, falling ? 32 : 128, 1), R(60, 255, 255, 100), R(62, 255, 255, 100), R(64, 255, 255, 100)});
        b.timeBase = 96;
        b.tempo = falling ? 120 : 60;
        const Conversion c = Convert(b.build());
        const std::vector<Message> tempos = EventsStarting(c, 0, {0xFF, 0x51});
        ASSERT_GT(tempos.size(), 3u) << falling;
        // Whole-number division recovers the tempo exactly: the microseconds were rounded down, so
        // the quotient is never below the original value. 119 is written as 504201, and 60 000 000
        // / 504201 gives 119 again.
        const auto bpm = [](const Message& m) { return 60'000'000u / ((m.bytes[2] << 16) | (m.bytes[3] << 8) | m.bytes[4]); };
        const Message& first = tempos[1];
        // A step whose whole number equals the tempo already in force is not written. Falling, 119
        // differs from 120 at once; rising, the steps at 2 and 4 units both still give 60.
        EXPECT_EQ(first.tick, falling ? 4u : 12u) << falling;
        EXPECT_EQ(bpm(first), falling ? 119u : 61u) << falling;
        // The falling ramp first reads 60 at 252 units, where 60.71 is cut down, and that is tick
        // 504. The rising one reaches 120 just at its end, on tick 510.
        EXPECT_EQ(bpm(tempos.back()), falling ? 60u : 120u) << falling;
        // Rounded down, a falling ramp is at its target a little early.
        if (falling) EXPECT_LT(tempos.back().tick, 255u * 96 / 48);
        else EXPECT_EQ(tempos.back().tick, 255u * 96 / 48);
    }
}

TEST(RcpTempo, NewChangeCutsARampShort) {
    // The ramp to 240 would last 255 units, but its record takes 10 ticks, and the next one sets
    // rate 64, the plain header tempo, on tick 10.
    const Conversion c = Convert(OneTrack({R(0xE7, 10, 128, 1), R(0xE7, 0, 64), R(60, 96, 96, 100)}).build());
    const std::vector<Message> tempos = EventsStarting(c, 0, {0xFF, 0x51});
    // Nothing may follow tick 10: steps of the old ramp left in the list would pull the tempo away
    // again.
    EXPECT_EQ(tempos.back().tick, 10u);
    EXPECT_EQ(tempos.back().bytes, (Bytes{0xFF, 0x51, 0x07, 0xA1, 0x20}));
}

TEST(RcpSignatures, KeyCodesAndHeaderTimeSignature) {
    // The low three bits of a key code count the accidentals, 0x08 makes them flats and 0x10 makes
    // the key minor. 0x1E is 0x10 + 0x08 + 6: minor with six flats.
    RcpBuilder b = OneTrack({R(0xF5, 0x09), R(60, 48, 48, 100), R(0xF5, 0x1E), R(62, 48, 48, 100)});
    b.key = 0x03;
    b.numerator = 3;
    b.denominator = 8;
    const Conversion c = Convert(b.build());
    const std::vector<Message> keys = EventsStarting(c, 0, {0xFF, 0x59});
    // The header key stays in the list although the first record changes the key on the same tick.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].bytes, (Bytes{0xFF, 0x59, 3, 0}));     // A major
    // Flats are written as a negative signed byte, so one flat is 0xFF and six are 0xFA.
    EXPECT_EQ(keys[1].bytes, (Bytes{0xFF, 0x59, 0xFF, 0}));  // one flat
    EXPECT_EQ(keys[2].bytes, (Bytes{0xFF, 0x59, 0xFA, 1}));  // six flats, minor
    EXPECT_EQ(keys[2].tick, 48u);
    // 3, 3 is 3/8, since 2 to the power of 3 is 8.
    EXPECT_EQ(EventsStarting(c, 0, {0xFF, 0x58})[0].bytes, (Bytes{0xFF, 0x58, 3, 3, 24, 8}));

    // A header without a time signature falls back to 4/4.
    b.numerator = 0;
    b.denominator = 0;
    EXPECT_EQ(EventsStarting(Convert(b.build()), 0, {0xFF, 0x58})[0].bytes, (Bytes{0xFF, 0x58, 4, 2, 24, 8}));
}

TEST(RcpSignatures, MeasuresGiveTheMeterWhereItChanges) {
    // Two bars of 4/4, one of 3/4, then 4/4 again; a second track agrees, a
    // third (outvoted) does not.
    const auto bar = [](uint8_t quarters) {
        // A bar of that many 48-tick steps, closed by the measure end 0xFD. The gate of 24 keeps
        // the repeated key from tying.
        std::vector<Bytes> r;
        for (uint8_t q = 0; q < quarters; ++q) r.push_back(R(60, 48, 24, 100));
        r.push_back(R(0xFD));
        return r;
    };
    std::vector<Bytes> music;
    for (uint8_t q : {4, 4, 3, 4}) {
        const auto b = bar(q);
        music.insert(music.end(), b.begin(), b.end());
    }
    music.push_back(R(60, 18, 12, 100));  // an unfinished last bar does not count
    RcpBuilder b = OneTrack(music);
    // The copy gives this meter two tracks against the one with bars of 100 ticks.
    b.tracks.push_back(b.tracks[0]);
    b.tracks.push_back({1, 0, 0, 0, "odd", {R(62, 100, 24, 100), R(0xFD), R(62, 100, 24, 100), R(0xFD)}});
    const Conversion c = Convert(b.build());
    const std::vector<Message> sigs = EventsStarting(c, 0, {0xFF, 0x58});
    // The second 4/4 bar, at tick 192, adds no event, because a signature is written only where
    // the meter differs from the one in force.
    ASSERT_EQ(sigs.size(), 3u);
    EXPECT_EQ(sigs[0].tick, 0u);
    EXPECT_EQ(sigs[0].bytes, (Bytes{0xFF, 0x58, 4, 2, 24, 8}));
    // Two bars of 4 * 48 = 192 ticks come before it; the 3/4 bar then lasts 144 ticks, so 4/4
    // returns at 384 + 144 = 528.
    EXPECT_EQ(sigs[1].tick, 384u);
    EXPECT_EQ(sigs[1].bytes, (Bytes{0xFF, 0x58, 3, 2, 24, 8}));
    EXPECT_EQ(sigs[2].tick, 528u);
    EXPECT_EQ(sigs[2].bytes, (Bytes{0xFF, 0x58, 4, 2, 24, 8}));

    // A header in eighths keeps its eighths where they fit: 6/8, not 3/4.
    RcpBuilder eighths = OneTrack(bar(3));
    eighths.numerator = 6;
    eighths.denominator = 8;
    EXPECT_EQ(EventsStarting(Convert(eighths.build()), 0, {0xFF, 0x58})[0].bytes, (Bytes{0xFF, 0x58, 6, 3, 24, 8}));

    // A measure no signature can hold (1/48 of a quarter too long): the header stands.
    RcpBuilder odd = OneTrack({R(60, 49, 24, 100), R(0xFD)});
    // 3/4 differs from the 4/4 a header would otherwise give, so the result shows that the header
    // value was used.
    odd.numerator = 3;
    EXPECT_EQ(EventsStarting(Convert(odd.build()), 0, {0xFF, 0x58})[0].bytes, (Bytes{0xFF, 0x58, 3, 2, 24, 8}));
}

TEST(RcpSignatures, AMeasureOfNoLengthIsPassedOver) {
    // Bar 2 of the first track holds only a comment: the meter still comes
    // from the bars around it, in both tracks alike.
    const auto bar = [](uint8_t quarters) {
        std::vector<Bytes> r;
        for (uint8_t q = 0; q < quarters; ++q) r.push_back(R(60, 48, 24, 100));
        r.push_back(R(0xFD));
        return r;
    };
    std::vector<Bytes> withComment, plain;
    for (uint8_t q : {4, 3, 3}) {
        const auto b = bar(q);
        withComment.insert(withComment.end(), b.begin(), b.end());
        plain.insert(plain.end(), b.begin(), b.end());
        // The size is 5 just once, after the first bar with its four notes and measure end, so the
        // extra measure goes in a single time and only into this track.
        if (withComment.size() == 5) {
            withComment.push_back(R(0xF6, 0, 'B', '2'));
            withComment.push_back(R(0xFD));
        }
    }
    RcpBuilder b = OneTrack(withComment);
    b.tracks.push_back({1, 0, 0, 0, "plain", plain});
    const Conversion c = Convert(b.build());
    const std::vector<Message> sigs = EventsStarting(c, 0, {0xFF, 0x58});
    ASSERT_EQ(sigs.size(), 2u);
    EXPECT_EQ(sigs[0].bytes, (Bytes{0xFF, 0x58, 4, 2, 24, 8}));
    // The 3/4 bar is the third measure of one track and the second of the other, yet it starts on
    // tick 4 * 48 = 192 in both. The two tracks therefore agree by time and not by measure number.
    EXPECT_EQ(sigs[1].tick, 192u);
    EXPECT_EQ(sigs[1].bytes, (Bytes{0xFF, 0x58, 3, 2, 24, 8}));
}

TEST(RcpComments, BecomeTextEvents) {
    // A four-byte record carries two letters, in its third and fourth bytes, and 0xF7 records
    // continue the text. The space that fills up the last record is not part of the comment.
    const Conversion rcp = Convert(OneTrack({R(0xF6, 0, 'H', 'e'), R(0xF7, 0, 'l', 'l'), R(0xF7, 0, 'o', ' '),
                                            R(60, 24, 24, 100)}).build());
    EXPECT_EQ(EventsStarting(rcp, 1, {0xFF, 0x01})[0].bytes, (Bytes{0xFF, 0x01, 'H', 'e', 'l', 'l', 'o'}));
    // A six-byte record carries five letters. The space inside the text stays, and the one at its
    // end goes.
    const Conversion g36 = Convert(OneTrack({{0xF6, 'H', 'e', 'l', 'l', 'o'}, {0xF7, ',', ' ', 'y', 'o', ' '},
                                             G(60, 100, 24, 24)}, true).build());
    EXPECT_EQ(EventsStarting(g36, 1, {0xFF, 0x01})[0].bytes,
              (Bytes{0xFF, 0x01, 'H', 'e', 'l', 'l', 'o', ',', ' ', 'y', 'o'}));
}

// The yen sign and the overline stay double-byte and become 0x818F and 0x8150, while the letters
// and the narrow kana shrink to one byte each.
TEST(RcpTexts, PcNineEightNarrowLettersBecomeSingleBytes) {
    // "A", "a", yen, overline, narrow "ｱ" in double-byte PC-98 codes, then
    // an ordinary kanji that stays.
    EXPECT_EQ(rcpcv::Pc98Text("\x85\x60\x85\x81\x85\x7B\x85\x9E\x85\xAF\x88\x9F"),
              "Aa\x81\x8F\x81\x50\xB1\x88\x9F");
    // The pair is incomplete, so there is nothing to convert, and reading a second byte would run
    // past the text.
    EXPECT_EQ(rcpcv::Pc98Text("ab\x85"), "ab\x85") << "a lead byte at the end stays";
    RcpBuilder b = OneTrack({R(60, 24, 24, 100)});
    // The second bytes follow the alphabet from 0x60 for 'A' and 0x81 for 'a': 0x73 is 0x13 places
    // after 'A', which is 'T', and 0x85 is four after 'a', which is 'e'.
    b.title = "\x85\x73\x85\x85\x85\x93\x85\x94";
    EXPECT_EQ(EventsStarting(Convert(b.build()), 0, {0xFF, 0x03})[0].bytes, (Bytes{0xFF, 0x03, 'T', 'e', 's', 't'}));
}

TEST(RcpSixByteLayout, LinksCountsAndUserExclusiveSplit) {
    // Record n of a 6-byte track is linked as n + 0x30.
    RcpBuilder b = OneTrack({G(60, 100, 48, 48), G(0xFD), G(0xFC, 0, 0, 0x30), G(0xF9), G(62, 100, 24, 24),
                             G(0xF8, 0, 300), G(0x90)},
                            true);
    // 23 name bytes: the 24th byte is the first data byte.
    b.userExclusive[0] = {0x41, 0x10, 0x42, 0x12, 0x83, 0x40, 0x00, 0x7F, 0x00, 0x84, 0xF7};
    const Conversion c = Convert(b.build());
    const std::vector<Note> notes = NotesOfTrack(c);
    // One note as written, one from the repeated measure and 300 loop passes. A count read from a
    // single byte could not reach 300.
    ASSERT_EQ(notes.size(), 302u);
    // The second note is the repeat: key 60 again, starting after the 48 ticks of the first
    // measure.
    EXPECT_EQ(notes[1].on, 48u);
    EXPECT_EQ(notes[1].key, 60);
    EXPECT_EQ(EventsStarting(c, 1, {0xF0})[0].bytes,
              (Bytes{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}));
}

// ---- damaged files ----

TEST(RcpDamaged, RefusedOrReadAsFarAsTheyGo) {
    EXPECT_FALSE(ConvertRcp(Bytes{'M', 'T', 'h', 'd'}).conversion);
    Bytes header = OneTrack({}).build();
    // The first track starts at 0x586 in this layout, so 0x500 bytes end inside the header.
    header.resize(0x500);
    EXPECT_FALSE(ConvertRcp(header).conversion) << "cut-off header";

    // A wrong track length is measured again up to the end record.
    Bytes wrong = OneTrack({R(60, 24, 24, 100), R(62, 24, 24, 100)}).build();
    // Writes 8, low byte first, into the length field of the first track. That is shorter than the
    // 0x2C bytes in front of its records, so it cannot be right.
    wrong[0x586] = 0x08;
    wrong[0x587] = 0x00;
    EXPECT_EQ(Keys(NotesOfTrack(Convert(wrong))), (std::vector<uint8_t>{60, 62}));

    // A track cut off before its end record keeps its notes.
    Bytes cut = OneTrack({R(60, 24, 24, 100), R(62, 24, 24, 100)}).build();
    // Six bytes take away the four-byte end record and half of the second note. The half record is
    // not played, and the whole one before it stays.
    cut.resize(cut.size() - 6);
    EXPECT_EQ(Keys(NotesOfTrack(Convert(cut))), (std::vector<uint8_t>{60}));

    // Time base 0 plays at 48; tempo 0 at 120.
    RcpBuilder zero = OneTrack({R(60, 24, 24, 100)});
    // Zero in either field could not be used as it stands: it would give a song without a time
    // scale or an endless quarter note.
    zero.timeBase = 0;
    zero.tempo = 0;
    const Conversion z = Convert(zero.build());
    EXPECT_EQ(z.division, 48);
    EXPECT_EQ(EventsStarting(z, 0, {0xFF, 0x51})[0].bytes, (Bytes{0xFF, 0x51, 0x07, 0xA1, 0x20}));
}

TEST(RcpDamaged, LongTrackLengthKeepsItsHighBits) {
    // 20 000 records: the length needs bits 16-17 in the low bits of the field.
    std::vector<Bytes> records(20000, R(60, 1, 1, 100));
    // 20 000 records of four bytes are 80 000 bytes, more than the 65 535 that 16 bits can
    // express. With the high bits lost, the track would appear to be a fraction of its size.
    const Conversion c = Convert(OneTrack(records).build());
    // Gate and step are both 1, and an equal gate does not tie, so each record stays a note of its
    // own although the key is the same throughout.
    EXPECT_EQ(NotesOfTrack(c).size(), 20000u);
}

// ---- the file written ----

TEST(RcpSmfOutput, IsAFormatOneFileWithTheConversionsTracks) {
    const Conversion c = Convert(ScaleSong());
    const Bytes smf = rcpcv::WriteSmf(c);
    // The slices below read the first bytes through iterators, so the size is asserted before they
    // are formed.
    ASSERT_GE(smf.size(), 14u);
    // After the chunk length 6 come format 1, the two tracks of the conversion with the conductor
    // counted, and the division of 48, each as a 16-bit number with the high byte first.
    EXPECT_EQ(Bytes(smf.begin(), smf.begin() + 14),
              (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 48}));
    EXPECT_EQ(Bytes(smf.begin() + 14, smf.begin() + 18), (Bytes{'M', 'T', 'r', 'k'}));
}

}  // namespace
}  // namespace velmora::test
