#pragma once
// The built-in synthesizer's output gain: the program's setting SynthGain
// and velmora-play's --gain start from the same value, so a song sounds
// alike in both.
//
// With 0.16 a dense General MIDI arrangement (bench/make_gm_band_song.py:
// eleven parts, volume 100, velocities 80-120) peaks at -2.8 dBFS and never
// clips; the soft demo song peaks at -19.6 dBFS. FluidSynth's output grows
// linearly with the gain, and a dense song is some 17 dB louder than a soft
// one, so no gain puts both near -3 dBFS: this one keeps the loud songs clean.

namespace velmora {

inline constexpr double kDefaultSynthGain = 0.16;
inline constexpr double kMinSynthGain = 0.0;
inline constexpr double kMaxSynthGain = 10.0;  // FluidSynth's own limit

}  // namespace velmora
