#pragma once
// Reads a conversion back as the tests compare it: notes as (track, channel,
// key, on, off), exclusive messages, short messages and meta events.

#include "plugins/rcpcv/RcpConvert.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <tuple>
#include <vector>

namespace velmora::test {

struct Note {
    uint32_t track;  // index of the SMF track (1 = the first after the conductor)
    uint8_t channel;
    uint8_t key;
    uint32_t on;
    uint32_t off;
    uint8_t velocity = 100;
    bool operator==(const Note& o) const {
        return std::tie(track, channel, key, on, off) == std::tie(o.track, o.channel, o.key, o.on, o.off);
    }
};
inline void PrintTo(const Note& n, std::ostream* os) {
    *os << "{track " << n.track << " ch " << int{n.channel} << " key " << int{n.key} << " " << n.on << "->" << n.off
        << "}";
}

struct Message {
    uint32_t track;
    uint32_t tick;
    std::vector<uint8_t> bytes;
};

// Every note of the song; a note-on without its note-off fails the test.
inline std::vector<Note> NotesOf(const rcpcv::Conversion& c, bool* hanging = nullptr) {
    std::vector<Note> notes;
    if (hanging) *hanging = false;
    for (uint32_t t = 0; t < c.tracks.size(); ++t) {
        std::map<std::pair<int, int>, std::pair<uint32_t, uint8_t>> open;
        for (const auto& e : c.tracks[t].events) {
            const auto b = c.tracks[t].bytes(e);
            const int kind = b[0] & 0xF0;
            if (kind != 0x90 && kind != 0x80) continue;
            const std::pair<int, int> k{b[0] & 0x0F, b[1]};
            const bool isOn = kind == 0x90 && b[2] != 0;
            if (isOn) {
                if (open.count(k) && hanging) *hanging = true;
                open[k] = {e.tick, b[2]};
            } else if (auto it = open.find(k); it != open.end()) {
                notes.push_back({t, static_cast<uint8_t>(k.first), static_cast<uint8_t>(k.second), it->second.first,
                                 e.tick, it->second.second});
                open.erase(it);
            }
        }
        if (!open.empty() && hanging) *hanging = true;
    }
    std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        return std::tie(a.track, a.on, a.key) < std::tie(b.track, b.on, b.key);
    });
    return notes;
}

// Events other than notes and the end of track; meta events as FF type data.
inline std::vector<Message> MessagesOf(const rcpcv::Conversion& c, uint32_t track) {
    std::vector<Message> out;
    for (const auto& e : c.tracks[track].events) {
        const auto b = c.tracks[track].bytes(e);
        const int kind = b[0] & 0xF0;
        if (kind == 0x90 || kind == 0x80 || (b[0] == 0xFF && b[1] == 0x2F)) continue;
        out.push_back({track, e.tick, std::vector<uint8_t>(b.begin(), b.end())});
    }
    return out;
}

// The bytes of every event of one kind (first byte `first`, and for meta
// events the type), with their ticks.
inline std::vector<Message> EventsStarting(const rcpcv::Conversion& c, uint32_t track, std::vector<uint8_t> head) {
    std::vector<Message> out;
    for (const Message& m : MessagesOf(c, track))
        if (m.bytes.size() >= head.size() && std::equal(head.begin(), head.end(), m.bytes.begin())) out.push_back(m);
    return out;
}

inline uint32_t EndOf(const rcpcv::Conversion& c, uint32_t track) { return c.tracks[track].events.back().tick; }

}  // namespace velmora::test
