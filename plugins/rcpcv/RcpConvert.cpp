#include "plugins/rcpcv/RcpConvert.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace velmora::rcpcv {

namespace {

constexpr uint8_t kEndOfTrack = 0x2F;
constexpr uint8_t kTextMeta = 0x01;
constexpr uint8_t kNameMeta = 0x03;
constexpr uint8_t kPortMeta = 0x21;
constexpr uint8_t kTempoMeta = 0x51;
constexpr uint8_t kTimeSigMeta = 0x58;
constexpr uint8_t kKeySigMeta = 0x59;

constexpr int kNoReturn = -1;
constexpr int kChannelOff = -1;
constexpr int kPorts = 8;  // the channel byte can name ports 0..7; real files use 0 and 1

bool IsTrackEnd(uint8_t code) { return code == 0xFE || code == 0xFF; }

// Commands whose step time elapses after them. Every other command (and
// every undefined code) takes no time: its step field holds other data.
bool TakesTime(uint8_t code) {
    if (code < 0x80) return true;
    if (code >= 0x90 && code <= 0x98) return true;
    if (code >= 0xC0 && code <= 0xCF) return code != 0xC4;
    if (code >= 0xD0 && code <= 0xD3) return true;
    if (code >= 0xDC && code <= 0xDF) return true;
    switch (code) {
        case 0xE1: case 0xE2: case 0xE5: case 0xE6: case 0xE7:
        case 0xEA: case 0xEB: case 0xEC: case 0xED: case 0xEE: case 0xEF: return true;
        default: return false;
    }
}

// What the song as a whole allows; shared by all tracks.
struct Budget {
    const Limits& limits;
    uint64_t records = 0;
    uint64_t events = 0;
    uint64_t bytes = 0;
    bool exhausted = false;
};

// Collects a track's events, then puts them in time order: at one tick the
// track's name and port first, then every note-off, then the rest in the
// order they came.
class TrackBuilder {
public:
    explicit TrackBuilder(Budget& budget) : budget_(budget) {}

    enum Rank : uint8_t { kHead = 0, kNoteOff = 1, kOther = 2 };

    bool add(uint32_t tick, Rank rank, std::span<const uint8_t> bytes) {
        // Note-offs are always written: a note once started is never left
        // hanging, whatever limit the song reached.
        if (rank != kNoteOff) {
            if (budget_.exhausted) return false;
            if (++budget_.events > budget_.limits.events ||
                (budget_.bytes += bytes.size() + 4) > budget_.limits.smfBytes) {
                budget_.exhausted = true;
                return false;
            }
        }
        pending_.push_back({tick, rank, static_cast<uint32_t>(pending_.size()), static_cast<uint32_t>(data_.size()),
                            static_cast<uint32_t>(bytes.size())});
        data_.insert(data_.end(), bytes.begin(), bytes.end());
        lastTick_ = std::max(lastTick_, tick);
        return true;
    }
    bool add(uint32_t tick, Rank rank, std::initializer_list<uint8_t> bytes) {
        return add(tick, rank, std::span<const uint8_t>(bytes.begin(), bytes.size()));
    }
    bool meta(uint32_t tick, Rank rank, uint8_t type, std::span<const uint8_t> payload) {
        std::vector<uint8_t> b{0xFF, type};
        b.insert(b.end(), payload.begin(), payload.end());
        return add(tick, rank, b);
    }
    bool text(uint32_t tick, Rank rank, uint8_t type, const std::string& s) {
        return meta(tick, rank, type, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
    }
    size_t size() const { return pending_.size(); }

    SmfTrack finish(uint32_t endTick) {
        std::stable_sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
            if (a.tick != b.tick) return a.tick < b.tick;
            if (a.rank != b.rank) return a.rank < b.rank;
            return a.seq < b.seq;
        });
        SmfTrack t;
        t.data = std::move(data_);
        t.events.reserve(pending_.size() + 1);
        for (const Pending& p : pending_) t.events.push_back({p.tick, p.offset, p.length});
        const uint32_t eot = static_cast<uint32_t>(t.data.size());
        t.data.insert(t.data.end(), {0xFF, kEndOfTrack});
        t.events.push_back({std::max(endTick, lastTick_), eot, 2});
        return t;
    }

private:
    struct Pending {
        uint32_t tick;
        Rank rank;
        uint32_t seq;
        uint32_t offset;
        uint32_t length;
    };
    Budget& budget_;
    std::vector<Pending> pending_;
    std::vector<uint8_t> data_;
    uint32_t lastTick_ = 0;
};

// What tracks ask of the conductor: tempo changes and key signatures.
struct TempoRequest {
    uint32_t tick;
    uint32_t track;
    uint32_t seq;
    uint32_t bpm;
    uint32_t gradation;  // 0: at once
};
struct KeyRequest {
    uint32_t tick;
    uint32_t track;
    uint32_t seq;
    uint8_t code;
};

struct ConductorRequests {
    std::vector<TempoRequest> tempos;
    std::vector<KeyRequest> keys;
    // Each walked track's measure lengths in ticks, in order.
    std::vector<std::vector<uint32_t>> measures;
    uint32_t seq = 0;
};

struct TimeSignature {
    uint32_t tick;
    uint8_t numerator;
    uint8_t denominator;
};

// The signature a measure of `length` ticks has: the header's when it fits,
// else one in quarters, eighths, sixteenths or halves; nothing when none
// fits in a numerator of 1..255.
std::optional<std::pair<uint8_t, uint8_t>> SignatureOf(uint64_t length, uint32_t timeBase, uint8_t headerNum,
                                                       uint8_t headerDen) {
    if (uint64_t{headerNum} * 4 * timeBase == length * headerDen) return std::pair{headerNum, headerDen};
    for (const uint32_t den : {4u, 8u, 16u, 2u}) {
        if (den == 0 || (den & (den - 1)) != 0 || den > 16) continue;
        const uint64_t units = length * den;  // in quarters x 4
        if (units % (4ull * timeBase) != 0) continue;
        const uint64_t num = units / (4ull * timeBase);
        if (num >= 1 && num <= 255) return std::pair{static_cast<uint8_t>(num), static_cast<uint8_t>(den)};
    }
    return std::nullopt;
}

// The song's measures, by the length most tracks give each (the earlier
// track on a tie), as time signatures where they change. Nothing unless
// every measure's length makes a signature. Measures of no length (one that
// holds only a comment) are passed over, in each track before the vote, so
// that they neither end the signatures nor shift a track's measures against
// the others'.
std::vector<TimeSignature> MeasureSignatures(const std::vector<std::vector<uint32_t>>& measures, uint32_t timeBase,
                                             uint8_t headerNum, uint8_t headerDen) {
    std::vector<std::vector<uint32_t>> tracks = measures;
    for (auto& t : tracks) std::erase(t, 0u);
    size_t count = 0;
    for (const auto& t : tracks) count = std::max(count, t.size());
    // Far more measures than any song has: loops played out without end.
    if (count > 100000) return {};
    std::vector<TimeSignature> out;
    uint64_t tick = 0;
    for (size_t k = 0; k < count; ++k) {
        uint32_t best = 0;
        size_t bestVotes = 0;
        for (size_t a = 0; a < tracks.size(); ++a) {
            if (k >= tracks[a].size()) continue;
            size_t votes = 0;
            for (const auto& t : tracks)
                if (k < t.size() && t[k] == tracks[a][k]) ++votes;
            if (votes > bestVotes) {
                bestVotes = votes;
                best = tracks[a][k];
            }
        }
        const auto sig = SignatureOf(best, timeBase, headerNum, headerDen);
        if (!sig || tick > 0x0FFFFFFF) return {};
        if (out.empty() || out.back().numerator != sig->first || out.back().denominator != sig->second)
            out.push_back({static_cast<uint32_t>(tick), sig->first, sig->second});
        tick += best;
    }
    return out;
}

// Key-signature code: bits 0-2 the number of accidentals, bit 3 flats,
// bit 4 minor.
std::array<uint8_t, 2> KeySignature(uint8_t code) {
    const int count = code & 7;
    const int sf = (code & 8) != 0 ? -count : count;
    return {static_cast<uint8_t>(static_cast<int8_t>(sf)), static_cast<uint8_t>((code >> 4) & 1)};
}

// The state of one exclusive being built: placeholders stand for the
// record's parameters and the track's channel; 0x83 starts a Roland checksum
// and 0x84 writes it.
std::optional<std::vector<uint8_t>> BuildExclusive(std::span<const uint8_t> data, uint32_t p1, uint32_t p2,
                                                   int channel) {
    std::vector<uint8_t> out{0xF0};
    uint32_t sum = 0;
    for (const uint8_t b : data) {
        uint32_t v = 0;
        if (b < 0x80) {
            v = b;
        } else if (b == 0x80) {
            v = p1;
        } else if (b == 0x81) {
            v = p2;
        } else if (b == 0x82) {
            if (channel == kChannelOff) return std::nullopt;
            v = static_cast<uint32_t>(channel);
        } else if (b == 0x83) {
            sum = 0;
            continue;
        } else if (b == 0x84) {
            v = (0x80 - (sum & 0x7F)) & 0x7F;
        } else if (b == 0xF7) {
            break;
        } else {
            return std::nullopt;  // an undefined byte: the message is not sent half right
        }
        if (v > 0x7F) return std::nullopt;
        sum += v;
        out.push_back(static_cast<uint8_t>(v));
    }
    if (out.size() == 1) return std::nullopt;  // nothing to send
    out.push_back(0xF7);
    return out;
}

class TrackConverter {
public:
    TrackConverter(const RcpFile& file, uint32_t index, Budget& budget, ConductorRequests& conductor, bool multiPort,
                   std::vector<uint32_t>& sounding)
        : file_(file), track_(file.tracks[index]), index_(index), budget_(budget), conductor_(conductor),
          multiPort_(multiPort), sounding_(sounding), out_(budget) {}

    // Nothing when the track is muted or produces no event of its own.
    std::optional<SmfTrack> run() {
        const std::vector<Record>& recs = track_.records;
        if ((track_.mode & 1) != 0 || recs.empty() || IsTrackEnd(recs.front().code)) return std::nullopt;

        if (!track_.name.empty()) out_.text(0, TrackBuilder::kHead, kNameMeta, track_.name);
        if ((track_.channelByte & 0x80) != 0) {
            channel_ = kChannelOff;
        } else {
            channel_ = track_.channelByte & 0x0F;
            port_ = (track_.channelByte >> 4) & (kPorts - 1);
        }
        if (multiPort_ && channel_ != kChannelOff) portMeta(0);
        const size_t heads = out_.size();
        keyShiftOff_ = (track_.keyShift & 0x80) != 0;
        keyShift_ = track_.keyShift >= 0x40 ? int{track_.keyShift} - 128 : int{track_.keyShift};
        tick_ = track_.stepShift;
        measureStart_ = tick_;
        std::fill(sounding_.begin(), sounding_.end(), 0);

        walk();
        conductor_.measures.push_back(std::move(measures_));

        // Sounding notes run to their ends.
        for (size_t k = 0; k < sounding_.size(); ++k)
            if (sounding_[k] != 0) noteOff(k, sounding_[k] - 1);
        if (out_.size() == heads) return std::nullopt;
        return out_.finish(now());
    }

private:
    // Negative step shifts clamp the first events to the start.
    uint32_t now() const { return static_cast<uint32_t>(std::clamp<int64_t>(tick_, 0, budget_.limits.lastTick)); }

    struct LoopFrame {
        size_t body;       // the record after the loop start
        int returnPoint;   // the same-measure return point when the loop began
        int64_t remaining; // passes still to play; -1 until the first end
        size_t start;      // the loop start record
        int64_t startTick;
    };

    // Plays out loops and same-measure links, executing every other record
    // at its tick.
    void walk() {
        const std::vector<Record>& recs = track_.records;
        const size_t n = recs.size();
        size_t i = 0;
        int ret = kNoReturn;  // the record to go back to at the end of a repeated measure
        std::vector<LoopFrame> loops;
        while (i < n) {
            if (++budget_.records > budget_.limits.records || budget_.exhausted ||
                tick_ > int64_t{budget_.limits.lastTick}) {
                budget_.exhausted = true;
                return;
            }
            const Record& r = recs[i];
            switch (r.code) {
                case 0xFE:
                case 0xFF:
                    return;
                case 0xFD:  // measure end
                    measureEnd();
                    if (ret != kNoReturn) {
                        i = static_cast<size_t>(ret);
                        ret = kNoReturn;
                    } else {
                        ++i;
                    }
                    break;
                case 0xFC:  // same measure
                    if (ret != kNoReturn) {
                        // A link inside a repeated measure ends it.
                        measureEnd();
                        i = static_cast<size_t>(ret);
                        ret = kNoReturn;
                    } else if (const std::optional<size_t> target = followLink(i)) {
                        ret = static_cast<int>(i + 1);
                        i = *target;
                    } else {
                        ++i;
                    }
                    break;
                case 0xF9: {  // loop start
                    const bool again = std::any_of(loops.begin(), loops.end(), [&](const LoopFrame& f) { return f.start == i; });
                    if (!again && loops.size() < budget_.limits.loopDepth)
                        loops.push_back({i + 1, ret, -1, i, tick_});
                    ++i;
                    break;
                }
                case 0xF8: {  // loop end
                    if (loops.empty()) {
                        ++i;
                        break;
                    }
                    LoopFrame& f = loops.back();
                    if (f.remaining < 0) f.remaining = int64_t{passes(r.st, tick_ - f.startTick)} - 1;
                    if (f.remaining > 0) {
                        --f.remaining;
                        i = f.body;
                        ret = f.returnPoint;
                    } else {
                        loops.pop_back();
                        ++i;
                    }
                    break;
                }
                default:
                    execute(i);
                    if (TakesTime(r.code)) tick_ += r.st;
                    ++i;
                    break;
            }
        }
    }

    void measureEnd() {
        measures_.push_back(static_cast<uint32_t>(std::clamp<int64_t>(tick_ - measureStart_, 0, UINT32_MAX)));
        measureStart_ = tick_;
    }

    uint32_t passes(uint32_t count, int64_t passTicks) const {
        uint64_t n = count == 0 ? budget_.limits.endlessPasses : count;
        const uint64_t cap = uint64_t{budget_.limits.loopBeatCap} * file_.timeBase;
        if (n > 2 && (passTicks <= 0 || static_cast<uint64_t>(passTicks) * n >= cap)) n = 2;
        return static_cast<uint32_t>(n);
    }

    // The record a same-measure link leads to (following chains of links),
    // or nothing when the link is broken: then the link is skipped.
    std::optional<size_t> followLink(size_t at) const {
        const std::vector<Record>& recs = track_.records;
        size_t cur = at;
        for (uint32_t hop = 0; hop <= budget_.limits.sameMeasureHops; ++hop) {
            const std::optional<size_t> target = linkTarget(recs[cur]);
            if (!target || *target == cur || *target == at) return std::nullopt;
            if (recs[*target].code != 0xFC) return target;
            cur = *target;
        }
        return std::nullopt;
    }

    // The link is a byte offset from the track header (4-byte layout) or a
    // record number biased by 0x30 (6-byte layout); the measure number beside
    // it is not trusted.
    std::optional<size_t> linkTarget(const Record& r) const {
        const size_t n = track_.records.size();
        if (file_.layout == Layout::Rcp) {
            const size_t offset = (r.raw[2] & 0xFC) | (size_t{r.raw[3]} << 8);
            if (offset < file_.trackHeaderSize()) return std::nullopt;
            const size_t index = (offset - file_.trackHeaderSize()) / 4;
            if ((offset - file_.trackHeaderSize()) % 4 != 0 || index >= n) return std::nullopt;
            return index;
        }
        const size_t value = r.raw[4] | (size_t{r.raw[5]} << 8);
        if (value < 0x30 || value - 0x30 >= n) return std::nullopt;
        return value - 0x30;
    }

    // The text a leader record and its continuation records carry.
    std::vector<uint8_t> payload(size_t leader, bool withLeader) const {
        const std::vector<Record>& recs = track_.records;
        std::vector<uint8_t> out;
        const auto take = [&](const Record& r) {
            const size_t first = file_.layout == Layout::Rcp ? 2 : 1;
            for (size_t k = first; k < file_.recordSize(); ++k) out.push_back(r.raw[k]);
        };
        if (withLeader) take(recs[leader]);
        for (size_t j = leader + 1; j < recs.size() && recs[j].code == 0xF7; ++j) take(recs[j]);
        return out;
    }

    bool on() const { return channel_ != kChannelOff; }
    uint8_t ch() const { return static_cast<uint8_t>(channel_); }

    void portMeta(uint32_t tick) {
        const uint8_t p = static_cast<uint8_t>(port_);
        out_.meta(tick, tick == 0 ? TrackBuilder::kHead : TrackBuilder::kOther, kPortMeta, std::span<const uint8_t>(&p, 1));
    }

    void shortMessage(std::initializer_list<uint8_t> bytes) {
        if (!on()) return;
        // Data bytes above 0x7F would corrupt the stream: such events are dropped.
        for (auto it = bytes.begin() + 1; it != bytes.end(); ++it)
            if (*it > 0x7F) return;
        out_.add(now(), TrackBuilder::kOther, bytes);
    }

    void exclusive(const std::optional<std::vector<uint8_t>>& message) {
        if (!on() || !message) return;
        for (size_t k = 1; k + 1 < message->size(); ++k)
            if ((*message)[k] > 0x7F) return;
        out_.add(now(), TrackBuilder::kOther, *message);
    }

    void fixedExclusive(std::initializer_list<uint32_t> body) {
        std::vector<uint8_t> m{0xF0};
        for (const uint32_t v : body) {
            if (v > 0x7F) return;
            m.push_back(static_cast<uint8_t>(v));
        }
        m.push_back(0xF7);
        exclusive(m);
    }

    size_t soundingIndex(int port, int channel, int key) const {
        return (static_cast<size_t>(port) * 16 + static_cast<size_t>(channel)) * 128 + static_cast<size_t>(key);
    }

    void noteOff(size_t k, uint32_t tick) {
        const uint8_t channel = static_cast<uint8_t>((k / 128) % 16);
        out_.add(tick, TrackBuilder::kNoteOff, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(k % 128), 0});
        sounding_[k] = 0;
    }

    void note(const Record& r) {
        const uint32_t gate = r.p1;
        const uint32_t velocity = r.p2;
        if (gate == 0 || velocity == 0 || !on()) return;  // a rest
        const int key = int{r.code} + (keyShiftOff_ ? 0 : keyShift_ + file_.playBias);
        if (key < 0 || key > 127 || velocity > 127) return;  // shifted out of range: dropped, never wrapped
        // A note that a negative step shift puts wholly before the start is
        // lost; one that starts before it is cut to start at 0.
        if (tick_ + int64_t{gate} <= 0) return;
        const uint32_t t = now();
        const size_t k = soundingIndex(port_, channel_, key);
        const uint64_t off = std::min<uint64_t>(static_cast<uint64_t>(tick_ + int64_t{gate}), budget_.limits.lastTick);
        if (sounding_[k] != 0) {
            if (sounding_[k] - 1 > t) {
                // Still sounding: a tie. The note goes on to the new gate's end.
                sounding_[k] = static_cast<uint32_t>(off) + 1;
                return;
            }
            noteOff(k, sounding_[k] - 1);
        }
        if (out_.add(t, TrackBuilder::kOther, {static_cast<uint8_t>(0x90 | ch()), static_cast<uint8_t>(key),
                                               static_cast<uint8_t>(velocity)}))
            sounding_[k] = static_cast<uint32_t>(off) + 1;
    }

    void execute(size_t i) {
        const Record& r = track_.records[i];
        if (r.code < 0x80) {
            note(r);
            return;
        }
        const uint32_t p1 = r.p1;
        const uint32_t p2 = r.p2;
        const uint32_t c = on() ? static_cast<uint32_t>(channel_) : 0;
        switch (r.code) {
            case 0x90: case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97:
                exclusive(BuildExclusive(file_.userExclusives[r.code - 0x90].data, p1, p2, channel_));
                break;
            case 0x98: {
                const std::vector<uint8_t> data = payload(i, false);
                exclusive(BuildExclusive(data, p1, p2, channel_));
                break;
            }
            case 0xC0: case 0xC1: case 0xC2: {
                // The top bit of the parameter number travels in the sub-status.
                static constexpr uint8_t kSub[] = {0x08, 0x00, 0x04};
                if (p1 > 0xFF) break;
                fixedExclusive({0x43, 0x10 + c, uint32_t{kSub[r.code - 0xC0]} | (p1 >> 7), p1 & 0x7F, p2});
                break;
            }
            case 0xC3: fixedExclusive({0x43, 0x10 + c, 0x11, p1, p2}); break;
            case 0xC5: fixedExclusive({0x43, 0x10 + c, 0x15, p1, p2 & 0x0F, p2 >> 4}); break;
            case 0xC6: fixedExclusive({0x43, 0x75, c, 0x10, p1, p2}); break;
            case 0xC7: fixedExclusive({0x43, 0x10 + c, 0x12, p1, p2}); break;
            case 0xC8: fixedExclusive({0x43, 0x10 + c, 0x13, p1, p2}); break;
            case 0xC9: fixedExclusive({0x43, 0x10 + c, 0x10, p1, p2}); break;
            case 0xCA: fixedExclusive({0x43, 0x10 + c, 0x10, 0x7B, p1, p2}); break;
            case 0xCB: fixedExclusive({0x43, 0x10 + c, 0x10, 0x7C, p1, p2}); break;
            case 0xCC: fixedExclusive({0x43, 0x10 + c, 0x1B, p1, p2}); break;
            case 0xCD: fixedExclusive({0x43, 0x10 + c, 0x18, p1, p2}); break;
            case 0xCE: fixedExclusive({0x43, 0x10 + c, 0x19, p1, p2}); break;
            case 0xCF: fixedExclusive({0x43, 0x10 + c, 0x1A, p1, p2}); break;
            case 0xD0: yamahaHigh_ = p1; yamahaMid_ = p2; break;
            case 0xD1: yamahaDevice_ = p1; yamahaModel_ = p2; break;
            case 0xD2:
            case 0xD3:
                fixedExclusive({0x43, yamahaDevice_, yamahaModel_, yamahaHigh_, yamahaMid_, p1, p2});
                break;
            case 0xDC: fixedExclusive({0x41, 0x32, c, p1, p2}); break;
            case 0xDD: rolandHigh_ = p1; rolandMid_ = p2; break;
            case 0xDF: rolandDevice_ = p1; rolandModel_ = p2; break;
            case 0xDE: {
                const uint32_t sum = (0x80 - ((rolandHigh_ + rolandMid_ + p1 + p2) & 0x7F)) & 0x7F;
                fixedExclusive({0x41, rolandDevice_, rolandModel_, 0x12, rolandHigh_, rolandMid_, p1, p2, sum});
                break;
            }
            case 0xE1: // program with bank LSB
            case 0xE2: // program with bank MSB
                if (p1 > 0x7F || p2 > 0x7F || !on()) break;
                shortMessage({static_cast<uint8_t>(0xB0 | c), static_cast<uint8_t>(r.code == 0xE1 ? 32 : 0), static_cast<uint8_t>(p2)});
                shortMessage({static_cast<uint8_t>(0xC0 | c), static_cast<uint8_t>(p1)});
                break;
            case 0xE6: channelChange(p1); break;
            case 0xE7: {
                const uint32_t bpm = ChangedTempo(file_.tempo, p1);
                if (bpm != 0 && conductorRoom()) conductor_.tempos.push_back({now(), index_, conductor_.seq++, bpm, p2});
                break;
            }
            case 0xEA: channelMessage(0xD0, p1, std::nullopt); break;
            case 0xEB: channelMessage(0xB0, p1, p2); break;
            case 0xEC: channelMessage(0xC0, p1, std::nullopt); break;
            case 0xED: channelMessage(0xA0, p1, p2); break;
            case 0xEE: channelMessage(0xE0, p1, p2); break;
            case 0xF5:
                if (conductorRoom())
                    conductor_.keys.push_back({now(), index_, conductor_.seq++, static_cast<uint8_t>(r.st & 0xFF)});
                break;
            case 0xF6: {
                std::vector<uint8_t> text = payload(i, true);
                while (!text.empty() && (text.back() == ' ' || text.back() == 0 || text.back() == 0xF7)) text.pop_back();
                if (!text.empty()) out_.text(now(), TrackBuilder::kOther, kTextMeta, Pc98Text(std::string(text.begin(), text.end())));
                break;
            }
            default:
                // 0x99 external commands, E5 key scans, EF and undefined codes
                // send nothing; F7 continuations belong to their leader.
                break;
        }
    }

    // Tempo and key changes count against the song's event limit too.
    bool conductorRoom() {
        if (budget_.exhausted || ++budget_.events > budget_.limits.events) {
            budget_.exhausted = true;
            return false;
        }
        return true;
    }

    void channelMessage(uint8_t status, uint32_t d1, std::optional<uint32_t> d2) {
        if (!on() || d1 > 0x7F || (d2 && *d2 > 0x7F)) return;
        const uint8_t s = static_cast<uint8_t>(status | ch());
        if (d2) {
            out_.add(now(), TrackBuilder::kOther, {s, static_cast<uint8_t>(d1), static_cast<uint8_t>(*d2)});
        } else {
            out_.add(now(), TrackBuilder::kOther, {s, static_cast<uint8_t>(d1)});
        }
    }

    // 0 = OFF, 1..16 port A, 17..32 port B; anything else is dropped.
    void channelChange(uint32_t value) {
        if (value > 32) return;
        if (value == 0) {
            channel_ = kChannelOff;
            return;
        }
        const int port = static_cast<int>((value - 1) >> 4);
        const bool portChanged = !on() || port != port_;
        channel_ = static_cast<int>((value - 1) & 0x0F);
        port_ = port;
        if (multiPort_ && portChanged) portMeta(now());
    }

    const RcpFile& file_;
    const Track& track_;
    uint32_t index_;
    Budget& budget_;
    ConductorRequests& conductor_;
    bool multiPort_;
    std::vector<uint32_t>& sounding_;  // (port, channel, key) -> note-off tick + 1; 0 when silent
    TrackBuilder out_;

    int channel_ = 0;
    int port_ = 0;
    bool keyShiftOff_ = false;
    int keyShift_ = 0;
    int64_t tick_ = 0;
    int64_t measureStart_ = 0;
    std::vector<uint32_t> measures_;
    // Per-track device addresses; the usual devices until the song names its own.
    uint32_t rolandDevice_ = 0x10, rolandModel_ = 0x16, rolandHigh_ = 0x00, rolandMid_ = 0x10;
    uint32_t yamahaDevice_ = 0x10, yamahaModel_ = 0x4C, yamahaHigh_ = 0x00, yamahaMid_ = 0x00;
};

// Port B anywhere in the song (a header channel byte or a channel change):
// then every track says its port.
bool UsesSecondPort(const RcpFile& file) {
    for (const Track& t : file.tracks) {
        if ((t.mode & 1) != 0) continue;
        if ((t.channelByte & 0x80) == 0 && (t.channelByte >> 4) != 0) return true;
        for (const Record& r : t.records)
            if (r.code == 0xE6 && r.p1 >= 17 && r.p1 <= 32) return true;
    }
    return false;
}

std::array<uint8_t, 3> TempoBytes(uint32_t bpm) {
    const uint32_t us = MicrosPerQuarter(bpm);
    return {static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)};
}

SmfTrack BuildConductor(const RcpFile& file, ConductorRequests& req, uint32_t songEnd, Budget& budget) {
    // The conductor is written whatever the budget says: the song needs it.
    Limits unlimited = budget.limits;
    unlimited.events = UINT64_MAX;
    unlimited.smfBytes = UINT64_MAX;
    Budget own{unlimited};
    TrackBuilder out(own);
    if (!file.title.empty()) out.text(0, TrackBuilder::kHead, kNameMeta, file.title);
    // The memo's lines up to its last written one; blank lines between keep their place.
    size_t memoLines = file.memo.size();
    while (memoLines > 0 && file.memo[memoLines - 1].empty()) --memoLines;
    for (size_t i = 0; i < memoLines; ++i)
        out.text(0, TrackBuilder::kHead, kTextMeta, file.memo[i].empty() ? " " : file.memo[i]);

    uint8_t num = file.beatNumerator;
    uint8_t den = file.beatDenominator;
    // A header without a usable signature (0/0 occurs) counts as 4/4.
    const bool powerOfTwo = den >= 1 && den <= 64 && (den & (den - 1)) == 0;
    if (num == 0 || !powerOfTwo) {
        num = num == 0 ? 4 : num;
        den = 4;
    }
    // Measures hold the song's real meter; the header's signature stands
    // when they do not all make one.
    std::vector<TimeSignature> signatures = MeasureSignatures(req.measures, file.timeBase, num, den);
    if (signatures.empty()) signatures.push_back({0, num, den});
    for (const TimeSignature& sig : signatures) {
        uint8_t exponent = 0;
        while ((1u << exponent) < sig.denominator) ++exponent;
        const uint8_t timeSig[] = {sig.numerator, exponent, 24, 8};
        out.meta(sig.tick, sig.tick == 0 ? TrackBuilder::kHead : TrackBuilder::kOther, kTimeSigMeta, timeSig);
    }
    const auto key = KeySignature(file.keyCode);
    out.meta(0, TrackBuilder::kHead, kKeySigMeta, key);
    const auto first = TempoBytes(file.tempo);
    out.meta(0, TrackBuilder::kHead, kTempoMeta, first);

    std::stable_sort(req.keys.begin(), req.keys.end(), [](const KeyRequest& a, const KeyRequest& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.track != b.track ? a.track < b.track : a.seq < b.seq;
    });
    for (const KeyRequest& k : req.keys) out.meta(k.tick, TrackBuilder::kOther, kKeySigMeta, KeySignature(k.code));

    // Tempo changes of all tracks in time order; at one tick the later
    // track wins. A gradual change steps every 2/48 of a quarter note from
    // the tempo in force to the new one, and a newer change cuts it short.
    auto& tempos = req.tempos;
    std::stable_sort(tempos.begin(), tempos.end(), [](const TempoRequest& a, const TempoRequest& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.track != b.track ? a.track < b.track : a.seq < b.seq;
    });
    uint32_t current = file.tempo;
    const uint64_t base = file.timeBase;
    uint64_t rampChanges = 0;
    for (size_t i = 0; i < tempos.size(); ++i) {
        const TempoRequest& t = tempos[i];
        if (i + 1 < tempos.size() && tempos[i + 1].tick == t.tick) continue;
        const uint64_t next = i + 1 < tempos.size() ? tempos[i + 1].tick : UINT64_MAX;
        if (t.gradation == 0 || t.bpm == current) {
            out.meta(t.tick, TrackBuilder::kOther, kTempoMeta, TempoBytes(t.bpm));
            current = t.bpm;
            continue;
        }
        // The steps of gradual changes are bounded like every other event;
        // past the bound a change takes effect at once.
        if (++rampChanges > budget.limits.events / 128) {
            out.meta(t.tick, TrackBuilder::kOther, kTempoMeta, TempoBytes(t.bpm));
            current = t.bpm;
            continue;
        }
        const uint32_t units = GradualUnits(t.gradation);
        const int64_t from = current;
        const int64_t to = t.bpm;
        uint32_t shown = current;
        for (uint32_t u = 2; u <= units + 1; u += 2) {
            const uint32_t at = std::min(u, units);
            const uint64_t tick = t.tick + uint64_t{at} * base / 48;
            if (tick >= next || tick > budget.limits.lastTick) break;
            // Each step's tempo is the exact one rounded down, in both
            // directions, so a falling ramp does not stay a step above it.
            const int64_t moved = (to - from) * at;
            const int64_t floored = moved / units - (moved % units < 0 ? 1 : 0);
            const uint32_t bpm = static_cast<uint32_t>(from + floored);
            if (bpm != shown) {
                out.meta(static_cast<uint32_t>(tick), TrackBuilder::kOther, kTempoMeta, TempoBytes(bpm));
                shown = bpm;
            }
            if (at == units) break;
        }
        current = shown;
    }
    return out.finish(songEnd);
}

void PutVlq(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t buf[5];
    int n = 0;
    buf[n++] = static_cast<uint8_t>(v & 0x7F);
    while ((v >>= 7) != 0) buf[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
    while (n > 0) out.push_back(buf[--n]);
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

}  // namespace

uint32_t ChangedTempo(uint32_t headerTempo, uint32_t rate) {
    if (rate == 0) return 0;
    return static_cast<uint32_t>(std::max<uint64_t>(1, uint64_t{headerTempo} * rate / 64));
}

uint32_t MicrosPerQuarter(uint32_t bpm) {
    if (bpm == 0) bpm = 1;
    return std::clamp<uint32_t>(60'000'000u / bpm, 1, 0xFFFFFF);
}

uint32_t GradualUnits(uint32_t gradation) {
    // The durations the converters of the time used, for gradation 1..255:
    // roughly 255 - 30 log2(gradation), but not exactly so (3 lasts 208).
    static constexpr std::array<uint8_t, 255> kUnits = {
    255, 225, 208, 195, 186, 178, 171, 165, 160, 156, 151, 148, 144, 141, 138, 135,
    132, 130, 128, 125, 123, 121, 119, 117, 116, 114, 112, 111, 109, 108, 106, 105,
    104, 102, 101, 100,  99,  98,  96,  95,  94,  93,  92,  91,  90,  89,  88,  87,
     86,  86,  85,  84,  83,  82,  81,  81,  80,  79,  78,  78,  77,  76,  76,  75,
     74,  74,  73,  72,  72,  71,  70,  70,  69,  69,  68,  67,  67,  66,  66,  65,
     65,  64,  64,  63,  63,  62,  62,  61,  61,  60,  60,  59,  59,  58,  58,  57,
     57,  56,  56,  56,  55,  55,  54,  54,  53,  53,  53,  52,  52,  51,  51,  51,
     50,  50,  49,  49,  49,  48,  48,  48,  47,  47,  47,  46,  46,  45,  45,  45,
     44,  44,  44,  43,  43,  43,  42,  42,  42,  42,  41,  41,  41,  40,  40,  40,
     39,  39,  39,  38,  38,  38,  38,  37,  37,  37,  36,  36,  36,  36,  35,  35,
     35,  35,  34,  34,  34,  33,  33,  33,  33,  32,  32,  32,  32,  31,  31,  31,
     31,  30,  30,  30,  30,  29,  29,  29,  29,  29,  28,  28,  28,  28,  27,  27,
     27,  27,  26,  26,  26,  26,  26,  25,  25,  25,  25,  25,  24,  24,  24,  24,
     23,  23,  23,  23,  23,  22,  22,  22,  22,  22,  21,  21,  21,  21,  21,  20,
     20,  20,  20,  20,  20,  19,  19,  19,  19,  19,  18,  18,  18,  18,  18,  17,
     17,  17,  17,  17,  17,  16,  16,  16,  16,  16,  16,  15,  15,  15,  15,
    };
    return kUnits[std::clamp<uint32_t>(gradation, 1, 255) - 1];
}

ConvertResult ConvertRcp(const RcpFile& file, const Limits& limits) {
    Conversion c;
    c.type = file.type;
    c.division = file.timeBase;
    Budget budget{limits};
    ConductorRequests conductor;
    const bool multiPort = UsesSecondPort(file);
    std::vector<uint32_t> sounding(size_t{kPorts} * 16 * 128);
    std::vector<SmfTrack> tracks;
    uint32_t songEnd = 0;
    c.sourceTrack.push_back(0);
    for (uint32_t t = 0; t < file.tracks.size(); ++t) {
        TrackConverter tc(file, t, budget, conductor, multiPort, sounding);
        std::optional<SmfTrack> track = tc.run();
        if (!track) continue;
        songEnd = std::max(songEnd, track->events.back().tick);
        tracks.push_back(std::move(*track));
        c.sourceTrack.push_back(t + 1);
    }
    c.cutShort = budget.exhausted;
    c.tracks.push_back(BuildConductor(file, conductor, songEnd, budget));
    for (SmfTrack& t : tracks) c.tracks.push_back(std::move(t));
    ConvertResult r;
    r.conversion = std::move(c);
    return r;
}

ConvertResult ConvertRcp(std::span<const uint8_t> bytes, const Limits& limits) {
    ReadResult read = ReadRcpFile(bytes);
    if (!read.file) return {std::nullopt, read.error};
    return ConvertRcp(*read.file, limits);
}

std::vector<uint8_t> WriteSmf(const Conversion& c) {
    std::vector<uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    out.push_back(static_cast<uint8_t>(c.tracks.size() >> 8));
    out.push_back(static_cast<uint8_t>(c.tracks.size()));
    out.push_back(static_cast<uint8_t>(c.division >> 8));
    out.push_back(static_cast<uint8_t>(c.division));
    for (const SmfTrack& t : c.tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
        const size_t start = out.size();
        uint32_t last = 0;
        for (const SmfTrack::Event& e : t.events) {
            PutVlq(out, e.tick - last);
            last = e.tick;
            const std::span<const uint8_t> b = t.bytes(e);
            if (b[0] == 0xFF) {
                out.push_back(0xFF);
                out.push_back(b[1]);
                PutVlq(out, static_cast<uint32_t>(b.size() - 2));
                out.insert(out.end(), b.begin() + 2, b.end());
            } else if (b[0] == 0xF0) {
                out.push_back(0xF0);
                PutVlq(out, static_cast<uint32_t>(b.size() - 1));
                out.insert(out.end(), b.begin() + 1, b.end());
            } else {
                out.insert(out.end(), b.begin(), b.end());
            }
        }
        const uint32_t length = static_cast<uint32_t>(out.size() - start);
        std::vector<uint8_t> len;
        PutU32(len, length);
        std::copy(len.begin(), len.end(), out.begin() + static_cast<std::ptrdiff_t>(start - 4));
    }
    return out;
}

}  // namespace velmora::rcpcv
