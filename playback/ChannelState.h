#pragma once
// Where the playback side and the display meet: one entry per MIDI channel
// plus the table of sounding notes. The dispatcher writes what the song does
// to each channel; the display timers read everything on the UI thread and
// keep a "shown" twin of each drawn table holding what they drew last.
//
// No lock: every entry is one aligned 16- or 32-bit std::atomic, accessed with
// relaxed order. A reader may see a value from just before or just after a
// write and sees the current one on its next pass. Shown twins are touched by
// the UI thread only and are plain values.
//
// Channels are indexed 1..16 as MIDI users count them (index 0 is unused),
// notes 0..127. Flags hold -1 for true and 0 for false.

#include <array>
#include <atomic>
#include <cstdint>

namespace velmora {

inline constexpr int kChannels = 16;
inline constexpr int kNotes = 128;

using Flag16 = std::atomic<int16_t>;
using Value16 = std::atomic<int16_t>;
using Value32 = std::atomic<int32_t>;

template <typename T>
using PerChannel = std::array<T, kChannels + 1>;

inline int32_t Load(const Value32& v) { return v.load(std::memory_order_relaxed); }
inline int16_t Load(const Value16& v) { return v.load(std::memory_order_relaxed); }
inline void Store(Value32& v, int32_t x) { v.store(x, std::memory_order_relaxed); }
inline void Store(Value16& v, int16_t x) { v.store(x, std::memory_order_relaxed); }

// The ten controller tables the dials and the effect box show.
enum class Controller : int { Modulation, Volume, Pan, Expression, Reverb, Tremolo, Chorus, Celeste, Phaser, PitchBend, Count };

// The entries the display writes back: the dispatcher raises a meter and
// lights a lamp, the display timers let the meter fall and the lamp go out,
// and the keyboard drawing recounts the sounding notes.
struct ChannelDisplayMarks {
    PerChannel<Value32> meterLevel{};  // MeterLevel 0..15
    PerChannel<Flag16> noteFlash{};    // NoteFlash: -1 after a note start
    Value32 activeTotal{0};            // ActiveTotal, recounted by the keyboard drawing
};

struct ChannelState : ChannelDisplayMarks {
    PerChannel<Flag16> partEnabled{};   // PartEnabled: -1 sounds, 0 muted
    PerChannel<Value32> activeNotes{};  // ActiveNotes
    PerChannel<Value32> volumeRaw{};    // ChVolumeRaw: last controller 7, for the meter
    PerChannel<Value32> program{};      // ChProgram
    PerChannel<Value32> bankMsb{};      // ChBankMSB
    PerChannel<Value32> bankLsb{};      // ChBankLSB, shown as the map number
    // ChModulation, ChVolume, ChPan, ChExpression, ChReverb, ChTremolo,
    // ChChorus, ChCeleste, ChPhaser, ChPitchBend (0..127, centre 64).
    std::array<PerChannel<Value16>, static_cast<int>(Controller::Count)> controllers{};

    Value16& ctl(Controller k, int channel) { return controllers[static_cast<int>(k)][channel]; }
    const Value16& ctl(Controller k, int channel) const { return controllers[static_cast<int>(k)][channel]; }

    // NoteMatrix(channel, note): -1 while the note sounds.
    std::array<std::array<Flag16, kNotes>, kChannels + 1> noteMatrix{};

    // Counts output resets. The reset may run on the sequencer thread, which
    // must not touch the display's twins or pictures: the display sees the
    // count move, clears the dial picture and sets its controller twins to
    // the reset values, so a reset draws nothing new; the effect page shows
    // "0" in its information labels and "64" in the last.
    Value32 resetCount{0};

    ChannelState();  // the start-up layout: parts enabled, pan 64, volume 100 in the raw table
};

// What the display drew last (UI thread only).
struct ChannelShown {
    PerChannel<int32_t> meter{};
    PerChannel<int16_t> noteFlash{};
    PerChannel<int32_t> program{};
    PerChannel<int32_t> bankMsb{};
    PerChannel<int32_t> bankLsb{};
    std::array<PerChannel<int16_t>, static_cast<int>(Controller::Count)> controllers{};
    std::array<std::array<int16_t, kNotes>, kChannels + 1> noteMatrix{};
};

}  // namespace velmora
