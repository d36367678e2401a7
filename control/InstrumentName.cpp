#include "control/InstrumentName.h"

namespace velmora {

namespace {

constexpr std::array<std::string_view, kGmPrograms> kNames = {
    "A.Grand Piano", "Bright A.Piano", "E.Grand Piano", "Honkey-tonk Piano",
    "E.Piano1", "E.Piano2", "Harpsichord", "Clavi",
    "Celesta", "Glockenspiel", "Music Box", "Vibraphone",
    "Marinmba", "Xylophone", "Tubular Bells", "Dulcimer",
    "Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ",
    "Reed Organ", "Accordion", "Harmonica", "Tango Accordion",
    "A.Guitar(nylon)", "A.Guitar(steel)", "E.Guitar(jazz)", "E.Guitar(clean)",
    "E.Guitar(muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar harmonics",
    "A.Bass", "E.Bass(finger)", "E.Bass(pick)", "Fretless Bass",
    "Slap Bass1", "Slap Bass2", "Synth Bass1", "Synth Bass2",
    "Violin", "Viola", "Cello", "Contrabass",
    "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani",
    "String Emsemble1", "String Emsemble2", "Synth String1", "Synth String2",
    "Choir Aahs", "Voice Oohs", "Synth Vox", "Orchestra Hit",
    "Trumpet", "Trombone", "Tuba", "Muted Trumpet",
    "French Horn", "Brass Section", "Synth Brass1", "Synth Brass2",
    "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax",
    "Oboe", "English Horn", "Bassoon", "Clarinet",
    "Piccolo", "Flute", "Recorder", "Pan Flute",
    "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
    "Square", "Sawtooth", "Calliope", "Chiff",
    "Charang", "Voice", "Fifths", "Bass+Lead",
    "New age", "Warm", "Polysynth", "Choir",
    "Bowed", "Metallic", "Halo", "Sweep",
    "Rain", "Soundtrack", "Crystal", "Atmosphere",
    "Brightness", "Goblins", "Echoes", "Sci-fi",
    "Sitar", "Banjo", "Shamisen", "Koto",
    "Kalimba", "Bag pipe", "Fiddle", "Shanai",
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock",
    "Taiko", "Melodic Tom", "Synth Drum", "Reverse Cymbal",
    "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet",
    "Telephone Ring", "Helicopter", "Applause", "Gunshot",
};

}  // namespace

const std::array<InstrumentFamily, kInstrumentFamilies> kInstrumentFamilyTable = {{
    {"Piano", "PianoInst", "ピアノ", 0},
    {"Melody", "MelodyInst", "メロディ", 8},
    {"Organ", "OrganInst", "オルガン", 16},
    {"Guiter", "GuiterInst", "ギター", 24},
    {"Bass", "BassInst", "ベース", 32},
    {"Strings", "StringsInst", "弦楽器", 40},
    {"Ensemble", "EnsembleInst", "アンサンブル", 48},
    {"Brass", "BrassInst", "金管楽器", 56},
    {"Reed", "ReedInst", "リード楽器", 64},
    {"Pipe", "PipeInst", "管楽器", 72},
    {"SLead", "SLeadInst", "シンセリード", 80},
    {"SPad", "SPadInst", "シンセパッド", 88},
    {"SEffect", "SEffectInst", "シンセエフェクト", 96},
    {"Ethnic", "EthnicInst", "民族楽器", 104},
    {"Percussion", "PercussionInst", "パーカッション", 112},
    {"SoundEffect", "SoundEffectInst", "サウンドエフェクト", 120},
}};

std::string_view GmInstrumentName(int32_t program) {
    if (program < 0 || program >= kGmPrograms) return {};
    return kNames[static_cast<size_t>(program)];
}

std::string InstrumentName(int32_t program) {
    // program + 1 in 64 bits: INT32_MAX must not overflow.
    std::string out = std::to_string(static_cast<int64_t>(program) + 1);
    out += ':';
    out += GmInstrumentName(program);
    return out;
}

}  // namespace velmora
