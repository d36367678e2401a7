// The sequencer tick: runs on the periodic timer's thread every MTimerMs
// milliseconds. It sends every due event of every track, keeps the position
// for the panel and detects the end of the song. No lock, no allocation, no
// widget: the start of the next song is left to the UI thread through
// PanelState::startNextRequest.

#include "playback/Player.h"
#include "song/Rounding.h"

#include <algorithm>

namespace velmora {

namespace {
// Whole seconds, rounded to nearest with halves to even.
int32_t RoundedSeconds(uint32_t ms) { return static_cast<int32_t>(AddRoundedQuotient(0, ms, 1000)); }
}  // namespace

uint32_t Player::nextRandom(uint32_t seed) {
    // xorshift32, reseeded from the clock at every draw; a lock-free word.
    uint32_t x = randomState_.load(std::memory_order_relaxed) ^ (seed * 0x9E3779B9u);
    if (x == 0) x = 0x6D2B79F5u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    randomState_.store(x, std::memory_order_relaxed);
    return x;
}

void Player::endOfSong(uint32_t now) {
    const int32_t count = playList_.PlayCount();
    const RepeatMode mode = RepeatModeFromStored(Load(repeatMode_));
    if (count < 1) {
        // A song started without a play list has nothing to go on to: it stops.
        deps_.timer.stop();
        ResetOutput();
        state_.nextEvent[0] = 0;
        Store(state_.pausedAt, 0);
        Store(state_.stopped, int16_t{-1});
        return;
    }
    if (count != 1 && mode != RepeatMode::SingleSong) {
        deps_.timer.stop();  // from inside the callback: it returns at once
        ResetOutput();
        state_.nextEvent[0] = 0;
        const int32_t index = playList_.PlayIndex();
        int32_t next;
        if (mode == RepeatMode::AllSongs) {
            next = index >= count ? 1 : index + 1;
        } else {
            // Every entry equally likely, the one just played included.
            next = static_cast<int32_t>(nextRandom(now) % static_cast<uint32_t>(count)) + 1;
        }
        playList_.playIndex.store(next, std::memory_order_relaxed);
        Store(panel_.startNextRequest, 1);
        return;
    }
    // Single repeat, or a list of one entry: restart in place without
    // reloading. The timer keeps running; its next tick is the first of the
    // song, as a fresh timer's would be.
    panel_.infoText.set(state_.songFormatText);
    ResetOutput();
    if (deps_.follower != nullptr && deps_.follower->engaged()) {
        Store(panel_.songTick, 0);
        deps_.follower->repeated();
    }
    state_.startTick.store(now, std::memory_order_relaxed);
    state_.nextEvent[0] = 0;
}

// Song time since StartTick, on a counter that does not wrap: the clock's
// 32-bit milliseconds wrap after 49.7 days, and a song located near that
// length must still reach its end. A reading below the last one by more than
// half the counter's range has passed the wrap.
uint64_t Player::songElapsed(uint32_t now, uint32_t start) const {
    const uint32_t raw = now - start;
    if (raw < lastElapsed_ && lastElapsed_ - raw > 0x80000000u) return uint64_t{raw} + (uint64_t{1} << 32);
    return raw;
}

void Player::sendDueEvents(uint32_t start, uint64_t limit, bool followClock) {
    const Song& song = *song_;
    std::vector<uint32_t>& next = state_.nextEvent;
    const bool followed = deps_.follower != nullptr && deps_.follower->following();
    const bool simplePosition = !followed && Load(easyDeltaTime_) == -1;
    const size_t tracks = std::min(next.size(), song.tracks.size());
    for (size_t t = 0; t < tracks; ++t) {
        const std::vector<Event>& events = song.tracks[t].events;
        for (uint32_t e = next[t]; e >= 1 && e <= events.size(); ++e) {
            const Event& ev = events[e - 1];
            if (ev.ms > limit) break;
            // The clock is read anew for every event, so a slow send does
            // not hold back events that have come due meanwhile.
            if (followClock && ev.ms > songElapsed(deps_.clock.nowMs(), start)) break;
            if (simplePosition) Store(panel_.songTick, static_cast<int32_t>(ev.tick));
            next[t] = e + 1;
            if (ev.isChannel())
                DispatchEvent(ev.status, ev.data1, ev.data2);
            else if (ev.status == 0xF0)
                PlaySongSysEx(ev.body, static_cast<uint32_t>(t + 1), e);
            // F7 (continuation or escape) and meta events are not played.
        }
    }
}

void Player::SequencerTick() {
    if (!song_) return;
    const Song& song = *song_;
    std::vector<uint32_t>& next = state_.nextEvent;
    Clock& clock = deps_.clock;

    uint32_t now = clock.nowMs();
    if (next[0] == 0) {
        for (auto& e : next) e = 1;
        state_.startTick.store(now, std::memory_order_relaxed);
        Store(state_.songStarted, int16_t{-1});
        lastElapsed_ = 0;
    }
    const uint32_t start = state_.startTick.load(std::memory_order_relaxed);
    const uint64_t elapsed = songElapsed(now, start);
    const auto shown = static_cast<uint32_t>(std::min<uint64_t>(elapsed, UINT32_MAX));
    lastElapsed_ = shown;
    Store(panel_.elapsedSec, RoundedSeconds(shown));
    Store(panel_.tempoUs, static_cast<int32_t>(song.tempo.tempoBeforeMs(shown)));

    if (song.songLengthMs < elapsed) {
        // Whatever lies between the last tick and the end still goes out: a
        // length off the timer's grid must not swallow the last events.
        sendDueEvents(start, song.songLengthMs, false);
        endOfSong(now);
        return;
    }

    const bool followed = deps_.follower != nullptr && deps_.follower->following();
    const int16_t easy = Load(easyDeltaTime_);
    if (followed || easy == 0) Store(panel_.songTick, static_cast<int32_t>(song.tempo.MsToTick(shown)));
    sendDueEvents(start, UINT64_MAX, true);
}

}  // namespace velmora
