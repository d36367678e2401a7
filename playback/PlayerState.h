#pragma once
// The transport variables. Values the UI thread reads while the sequencer
// runs (or the other way round) are atomics; the rest is touched only by the
// thread that owns the song at the time: the UI thread while the timer is
// stopped, the sequencer thread while it runs (stopping the timer waits for a
// running tick, which orders the two).

#include "playback/ChannelState.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

struct PlayerState {
    // The current song's fields (UI thread only).
    std::string currentFile;      // CurrentFile: empty = no song; every transport operation then does nothing
    std::string songTitle;        // SongTitle
    std::string playPath;         // PlayPath
    std::string songSourcePath;   // SongSourcePath
    std::string songFormatText;   // SongFormatText
    uint32_t songLengthSec = 0;   // SongLengthSec

    Flag16 stopped{-1};           // Stopped: -1 stopped or paused, 0 playing
    Value32 pausedAt{0};          // PausedAt: song ms of the pause, 0 after a stop
    std::atomic<uint32_t> startTick{0};  // StartTick: clock ms of song time 0
    Flag16 songStarted{0};        // SongStarted: -1 once a song has had its first tick
    // NextEvent(track), 1-based event index per track (index 0 is track 1);
    // nextEvent[0] == 0 marks a song not yet started. Sized when a song starts.
    std::vector<uint32_t> nextEvent;

    Flag16 sliderDragging{0};     // SliderDragging
    int32_t sliderGrabX = 0;      // SliderGrabX (twips)
    int32_t sliderLeft = 2100;    // the knob's left edge (twips), as last placed
    int32_t windStep = 0;         // WindStep: -1000 forward, +1000 backward
    int32_t windTotal = 0;        // WindTotal
    int32_t windTarget = 0;       // WindTarget
    Flag16 portChanging{0};       // PortChanging
    Flag16 residentHidden{0};     // ResidentHidden: written by the program shell
};

}  // namespace velmora
