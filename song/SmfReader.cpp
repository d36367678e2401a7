#include "song/SmfReader.h"

#include "platform/TextCodec.h"
#include "song/HugePages.h"
#include "song/Rounding.h"
#include "song/SongMessages.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace velmora {

namespace {

uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

std::string Hex(uint32_t v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    do { s.insert(s.begin(), kDigits[v & 0xF]); v >>= 4; } while (v != 0);
    return s;
}

enum class Vlq { Ok, Truncated, TooLong };

// Variable-length number of at most 4 bytes (28 bits), as the format allows.
Vlq ReadVlq(const uint8_t*& p, const uint8_t* end, uint32_t& value) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (p == end) return Vlq::Truncated;
        const uint8_t b = *p++;
        v = (v << 7) | (b & 0x7F);
        if (b < 0x80) { value = v; return Vlq::Ok; }
    }
    return p == end ? Vlq::Truncated : Vlq::TooLong;
}

struct TempoChange {
    uint32_t tick;
    uint32_t value;
};

// What the tracks tell about the song as a whole while they are decoded.
struct SongFacts {
    bool smpte = false;               // tempo events then time nothing
    std::vector<TempoChange> tempos;  // file order: tracks in order, events in order
    bool laterTrackTempo = false;     // a track after the first changes the tempo
    bool haveTimeSignature = false;
    uint8_t numerator = 4, exponent = 2;
    bool haveTitle = false;
    std::string title;
};

// Event tables at least this large get huge pages.
constexpr size_t kHugeTableBytes = size_t{4} << 20;

class TrackDecoder {
public:
    TrackDecoder(Song& song, SongFacts& facts) : song_(song), facts_(facts) {}

    // Decodes one track's data into `track`. Returns the error message when
    // the track holds something that is not a MIDI file event.
    // Events are timed as they are read, with the tempo map as read so far.
    std::optional<std::string> decode(const uint8_t* p, const uint8_t* end, bool firstTrack, Track& track);

private:
    std::string eventError(const Track& track, uint8_t badByte) const;
    void noteMeta(uint8_t type, const uint8_t* body, uint32_t length, uint32_t tick, bool firstTrack);

    Song& song_;
    SongFacts& facts_;
};

std::string TrackDecoder::eventError(const Track& track, uint8_t badByte) const {
    std::string m(msg::kEventError);
    m += '\n';
    m += msg::kEventBefore;
    if (track.events.empty()) {
        m += msg::kEventNoneBefore;
    } else {
        const Event& prev = track.events.back();
        m += Hex(prev.status) + ' ' + Hex(prev.data1) + ' ' + Hex(prev.data2);
    }
    m += '\n';
    m += msg::kEventBad;
    m += Hex(badByte);
    return m;
}

void TrackDecoder::noteMeta(uint8_t type, const uint8_t* body, uint32_t length, uint32_t tick, bool firstTrack) {
    switch (type) {
    case 0x51:
        // Shorter bodies carry no tempo; they are stored and otherwise ignored.
        if (length >= 3 && !facts_.smpte) {
            const uint32_t value = (uint32_t{body[0]} << 16) | (uint32_t{body[1]} << 8) | body[2];
            facts_.tempos.push_back({tick, value});
            // The first track's changes come in tick order and go straight into
            // the map, so its events and those of every later track are timed
            // right as they are read. A change in a later track may lie before
            // events already timed; those songs are timed again at the end.
            if (firstTrack) song_.tempo.append(tick, value);
            else facts_.laterTrackTempo = true;
        }
        break;
    case 0x58:
        if (length >= 2) {
            facts_.haveTimeSignature = true;
            facts_.numerator = body[0];
            facts_.exponent = body[1];
        }
        break;
    case 0x01:
    case 0x03:
        // A text event anywhere, or the sequence name of the first track,
        // whichever the reader meets first, names the song.
        if (!facts_.haveTitle && length > 0 && (type == 0x01 || firstTrack)) {
            facts_.haveTitle = true;
            facts_.title = DecodeText(std::span<const uint8_t>(body, length));
        }
        break;
    default:
        break;
    }
}

std::optional<std::string> TrackDecoder::decode(const uint8_t* p, const uint8_t* end, bool firstTrack, Track& track) {
    // An event takes at least two bytes (a delta and a data byte under running
    // status), so this bound never needs a reallocation. Pages never written
    // are never made resident.
    track.events.reserve(static_cast<size_t>(end - p) / 2 + 1);
    const size_t tableBytes = track.events.capacity() * sizeof(Event);
    AdviseHugePages(track.events.data(), tableBytes);
    // Smaller tables are made resident a step ahead of the writing, a few
    // dozen pages per call instead of a fault per page. The step bounds what
    // is made resident but never used.
    constexpr size_t kPopulateStep = 8192;  // events
    size_t populated = tableBytes < kHugeTableBytes ? 0 : track.events.capacity();
    uint64_t tick = 0;
    uint8_t running = 0;  // 0: running status unavailable
    TempoMap::Cursor cursor(song_.tempo);
    uint32_t timedTick = 0, timedMs = 0;  // chords and controller groups share a tick
    while (p < end) {
        uint32_t delta;
        if (*p < 0x80) {
            delta = *p++;
        } else {
            const Vlq r = ReadVlq(p, end, delta);
            if (r == Vlq::TooLong) return std::string(msg::kDamaged);
            if (r == Vlq::Truncated) break;
        }
        if (p == end) break;
        tick += delta;
        Event e;
        // Ticks stop at the 32-bit maximum rather than wrap, so they never decrease.
        e.tick = tick < UINT32_MAX ? static_cast<uint32_t>(tick) : UINT32_MAX;
        if (e.tick != timedTick) {
            timedTick = e.tick;
            timedMs = cursor.TickToMs(e.tick);
        }
        // A tempo change at this very tick leaves this tick's time as it is,
        // so an event read before the change at its tick is timed right too.
        e.ms = timedMs;

        uint8_t status = *p;
        if (status < 0x80) {
            if (running == 0) return eventError(track, status);
            status = running;
        } else {
            ++p;
        }
        e.status = status;

        if (status < 0xF0) {
            const uint8_t count = (status & 0xE0) == 0xC0 ? 1 : 2;  // program change, channel pressure
            if (end - p < count) break;
            e.data1 = p[0];
            e.data2 = count == 2 ? p[1] : 0;
            e.dataCount = count;
            p += count;
            running = status;
        } else if (status == 0xF0 || status == 0xF7 || status == 0xFF) {
            running = 0;
            uint8_t type = 0;
            if (status == 0xFF) {
                if (p == end) break;
                type = *p++;
            }
            uint32_t length;
            const Vlq r = ReadVlq(p, end, length);
            if (r == Vlq::TooLong) return std::string(msg::kDamaged);
            if (r == Vlq::Truncated || static_cast<uint64_t>(end - p) < length) break;
            const uint32_t row = static_cast<uint32_t>(song_.bodies.size() + 1);
            song_.bodies.push_back(Body{song_.bodyBytes.size(), length, type});
            song_.bodyBytes.insert(song_.bodyBytes.end(), p, p + length);
            e.body = row;
            e.data1 = static_cast<uint8_t>(row >> 8);
            e.data2 = static_cast<uint8_t>(row);
            if (status == 0xFF) noteMeta(type, p, length, e.tick, firstTrack);
            p += length;
        } else {
            return std::string(msg::kSysExError);
        }
        if (track.events.size() == populated) {
            populated = std::min(track.events.capacity(), populated + kPopulateStep);
            PopulatePages(track.events.data() + track.events.size(), (populated - track.events.size()) * sizeof(Event));
        }
        track.events.push_back(e);
    }
    if (!track.events.empty()) song_.lastTick = std::max(song_.lastTick, track.events.back().tick);
    return std::nullopt;
}

// Times every event again with the finished tempo map. Ticks never
// decrease within a track, so one cursor per track walks the map once.
void TimeEvents(Song& song) {
    for (Track& track : song.tracks) {
        TempoMap::Cursor cursor(song.tempo);
        uint32_t lastTick = 0, lastMs = 0;
        for (Event& e : track.events) {
            if (e.tick != lastTick) {  // chords and controller groups share a tick
                lastTick = e.tick;
                lastMs = cursor.TickToMs(e.tick);
            }
            e.ms = lastMs;
        }
    }
}

SmfResult Fail(std::string_view message) { return SmfResult{std::nullopt, std::string(message)}; }

SmfResult Read(std::span<const uint8_t> bytes, const std::function<void(size_t)>& consumed) {
    const uint8_t* data = bytes.data();
    const size_t size = bytes.size();
    if (size < 14) return Fail(size >= 4 && std::memcmp(data, "MThd", 4) != 0 ? msg::kNotSmf : msg::kDamaged);
    if (std::memcmp(data, "MThd", 4) != 0) return Fail(msg::kNotSmf);
    const uint32_t headerLength = Be32(data + 4);
    if (headerLength < 6 || headerLength > size - 8) return Fail(msg::kDamaged);

    Song song;
    song.smfFormat = Be16(data + 8);
    const uint16_t announced = Be16(data + 10);
    const uint16_t division = Be16(data + 12);
    uint32_t initialTempo = 500000;
    if (division & 0x8000) {
        // SMPTE timing: the high byte is minus the frame rate, the low byte the
        // ticks per frame. One "quarter" is made one second of ticks; the
        // code for 29.97 frames counts 30 frames in 1.001 seconds.
        const int fps = -static_cast<int8_t>(division >> 8);
        const int ticksPerFrame = division & 0xFF;
        song.smpte = true;
        song.timeBase = (fps == 29 ? 30 : fps) * ticksPerFrame;
        initialTempo = fps == 29 ? 1001000 : 1000000;
    } else {
        song.timeBase = division;
    }
    if (song.timeBase == 0) return Fail(msg::kTimeBaseZero);

    SongFacts facts;
    facts.smpte = song.smpte;
    song.tempo = TempoMap(song.timeBase, initialTempo);
    TrackDecoder decoder(song, facts);
    song.bodyBytes.reserve(size);  // bodies never exceed the file; trimmed below
    uint64_t pos = 8 + uint64_t{headerLength};
    while (song.tracks.size() < announced && pos + 8 <= size) {
        const uint8_t* chunk = data + pos;
        const uint32_t length = Be32(chunk + 4);
        const uint64_t start = pos + 8;
        const uint64_t available = std::min<uint64_t>(length, size - start);
        pos = start + length;
        if (std::memcmp(chunk, "MTrk", 4) != 0) continue;  // unknown chunks are skipped
        Track& track = song.tracks.emplace_back();
        track.length = static_cast<uint32_t>(available);
        if (auto error = decoder.decode(data + start, data + start + available, song.tracks.size() == 1, track))
            return Fail(*error);
        if (consumed) consumed(static_cast<size_t>(start + available));
    }
    song.trackCount = static_cast<uint32_t>(song.tracks.size());
    if (song.bodyBytes.capacity() > 2 * song.bodyBytes.size() + 4096) song.bodyBytes.shrink_to_fit();

    if (facts.laterTrackTempo) {
        // Tempo changes of every track time every track, in tick order;
        // changes at the same tick keep file order, so the one read last rules.
        std::stable_sort(facts.tempos.begin(), facts.tempos.end(),
                         [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
        song.tempo = TempoMap(song.timeBase, initialTempo);
        for (const TempoChange& t : facts.tempos) song.tempo.append(t.tick, t.value);
        TimeEvents(song);
    }

    song.songLengthMs = song.tempo.TickToMs(song.lastTick);
    song.lengthSec = AddRoundedQuotient(0, song.songLengthMs, 1000);
    if (facts.haveTimeSignature) {
        song.beatLabel = BeatLabelText(facts.numerator, facts.exponent);
        song.quartersPerBar = QuartersPerBarOf(facts.numerator, facts.exponent);
    }
    song.title = std::move(facts.title);
    return SmfResult{std::move(song), {}};
}

}  // namespace

SmfResult ReadSmf(std::span<const uint8_t> bytes, const std::function<void(size_t)>& consumed) {
    try {
        return Read(bytes, consumed);
    } catch (const std::bad_alloc&) {
        return Fail(msg::kOutOfMemory);
    }
}

std::string BeatLabelText(uint8_t numerator, uint8_t exponent) {
    // 2^exponent as decimal digits, least significant first; exponents above
    // 63 are nonsense but still have an exact value to show.
    std::string digits = "1";
    for (int i = 0; i < exponent; ++i) {
        int carry = 0;
        for (char& c : digits) {
            const int d = (c - '0') * 2 + carry;
            c = static_cast<char>('0' + d % 10);
            carry = d / 10;
        }
        if (carry) digits += static_cast<char>('0' + carry);
    }
    std::reverse(digits.begin(), digits.end());
    return std::to_string(numerator) + "/" + digits;
}

uint8_t QuartersPerBarOf(uint8_t numerator, uint8_t exponent) {
    uint64_t q;
    if (exponent <= 2) q = uint64_t{numerator} << (2 - exponent);
    else if (exponent - 2 < 63) q = AddRoundedQuotient(0, numerator, uint64_t{1} << (exponent - 2));
    else q = 0;
    return static_cast<uint8_t>(std::clamp<uint64_t>(q, 1, 255));
}

}  // namespace velmora
