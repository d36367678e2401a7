/*
 * Checks the numbered General MIDI instrument names and the menu that turns a choice into a
 * Program Change. Names are compared with the standard's list once their short forms are expanded.
 * The menu holds 16 families of 8 items, and its callback records what is sent as a status and two
 * data bytes. The channel comes from the header caption, so setTrackCaption() has to run before an
 * item is triggered; until then a choice sends nothing.
 */
#include "control/InstrumentMenu.h"

#include <QAction>
#include <QMenu>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/QtTestApp.h"

namespace velmora {
namespace {

using Msg = std::tuple<int, int, int>;

// The number shown is the program plus one. Outside 0 to 127 the name is empty, but the number and
// colon stay: 128 gives "129:".
TEST(InstrumentName, NumberColonAndName) {
    EXPECT_EQ(InstrumentName(0), "1:A.Grand Piano");
    EXPECT_EQ(InstrumentName(40), "41:Violin");
    EXPECT_EQ(InstrumentName(127), "128:Gunshot");
    EXPECT_EQ(InstrumentName(128), "129:");
    EXPECT_EQ(InstrumentName(-1), "0:");
}

// The General MIDI 1 sound set, program 1 to 128, as the standard writes it.
constexpr const char* kGm1SoundSet[kGmPrograms] = {
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
    "Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavi", "Celesta", "Glockenspiel", "Music Box",
    "Vibraphone", "Marimba", "Xylophone", "Tubular Bells", "Dulcimer", "Drawbar Organ", "Percussive Organ",
    "Rock Organ", "Church Organ", "Reed Organ", "Accordion", "Harmonica", "Tango Accordion",
    "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)",
    "Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar harmonics", "Acoustic Bass",
    "Electric Bass (finger)", "Electric Bass (pick)", "Fretless Bass", "Slap Bass 1", "Slap Bass 2",
    "Synth Bass 1", "Synth Bass 2", "Violin", "Viola", "Cello", "Contrabass", "Tremolo Strings",
    "Pizzicato Strings", "Orchestral Harp", "Timpani", "String Ensemble 1", "String Ensemble 2",
    "SynthStrings 1", "SynthStrings 2", "Choir Aahs", "Voice Oohs", "Synth Voice", "Orchestra Hit", "Trumpet",
    "Trombone", "Tuba", "Muted Trumpet", "French Horn", "Brass Section", "SynthBrass 1", "SynthBrass 2",
    "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe", "English Horn", "Bassoon", "Clarinet",
    "Piccolo", "Flute", "Recorder", "Pan Flute", "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
    "Lead 1 (square)", "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiff)", "Lead 5 (charang)",
    "Lead 6 (voice)", "Lead 7 (fifths)", "Lead 8 (bass + lead)", "Pad 1 (new age)", "Pad 2 (warm)",
    "Pad 3 (polysynth)", "Pad 4 (choir)", "Pad 5 (bowed)", "Pad 6 (metallic)", "Pad 7 (halo)", "Pad 8 (sweep)",
    "FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)", "FX 5 (brightness)",
    "FX 6 (goblins)", "FX 7 (echoes)", "FX 8 (sci-fi)", "Sitar", "Banjo", "Shamisen", "Koto", "Kalimba",
    "Bag pipe", "Fiddle", "Shanai", "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock", "Taiko Drum",
    "Melodic Tom", "Synth Drum", "Reverse Cymbal", "Guitar Fret Noise", "Breath Noise", "Seashore",
    "Bird Tweet", "Telephone Ring", "Helicopter", "Applause", "Gunshot",
};

TEST(InstrumentName, EveryNameIsTheGeneralMidiOneNameWithAcousticAndElectricShortened) {
    for (int p = 0; p < kGmPrograms; ++p) {
        std::string name(GmInstrumentName(p));
        // Searches the whole name and not just its start, because the word can stand in the
        // middle, as in "Bright Acoustic Piano". In "A.Grand Piano" the match is at 0, and
        // replacing its two characters gives "Acoustic Grand Piano".
        for (const auto& [shortForm, full] : {std::pair{"A.", "Acoustic "}, std::pair{"E.", "Electric "}})
            if (const size_t at = name.find(shortForm); at != std::string::npos) name.replace(at, 2, full);
        EXPECT_EQ(name, kGm1SoundSet[p]) << "program " << p + 1;
    }
}

class InstrumentMenuTest : public testing::Test {
protected:
    // The body runs after all members are constructed, so the items go into a finished MenuObj
    // with its callback in place.
    InstrumentMenuTest() { BuildInstrumentMenu(menu); }
    QApplication& app = test::QtApp();
    std::vector<Msg> sent;
    MenuObj menu{[this](uint8_t s, uint8_t d1, uint8_t d2) { sent.emplace_back(s, d1, d2); }};
};

TEST_F(InstrumentMenuTest, EveryFamilyStartsWithItsFirstProgram) {
    const char* first[] = {"1:A.Grand Piano", "9:Celesta", "17:Drawbar Organ", "25:A.Guitar (nylon)",
                           "33:A.Bass", "41:Violin", "49:String Ensemble 1", "57:Trumpet",
                           "65:Soprano Sax", "73:Piccolo", "81:Lead 1 (square)", "89:Pad 1 (new age)",
                           "97:FX 1 (rain)", "105:Sitar", "113:Tinkle Bell", "121:Guitar Fret Noise"};
    // Family f begins at program f * 8, counted from 0: family 5 starts at 40, shown as
    // "41:Violin".
    for (int f = 0; f < kInstrumentFamilies; ++f) {
        ASSERT_NE(menu.item(f, 0), nullptr);
        EXPECT_EQ(menu.item(f, 0)->text().toStdString(), first[f]);
        EXPECT_EQ(menu.family(f)->actions().size(), kFamilyPrograms) << f;
    }
    EXPECT_EQ(menu.family(5)->title(), QStringLiteral("弦楽器"));
    // This label carries an addition in brackets, so it is more than the number and the General
    // MIDI name.
    EXPECT_EQ(menu.item(5, 7)->text(), QStringLiteral("48:Timpani(パーカッション)"));
    EXPECT_EQ(menu.gmMenu()->title(), QStringLiteral("GM規格"));
}

TEST_F(InstrumentMenuTest, BuildingTwiceCreatesNoSecondSetOfItems) {
    // The fixture has built the menu once. Appending again would leave 16 actions in a family, and
    // adding the bracketed text again would double it in the label.
    BuildInstrumentMenu(menu);
    EXPECT_EQ(menu.family(15)->actions().size(), kFamilyPrograms);
    EXPECT_EQ(menu.item(5, 7)->text(), QStringLiteral("48:Timpani(パーカッション)"));
}

TEST_F(InstrumentMenuTest, ViolinOnChannelTwelveSendsProgramChange) {
    menu.setTrackCaption(11);
    EXPECT_EQ(menu.trackNum()->text(), QStringLiteral("Track12 演奏楽器変更"));
    menu.item(5, 0)->trigger();  // 41:Violin under "弦楽器"
    // Channels are shown from 1 but sent from 0, so channel 12 gives 0xC0 + 11 = 0xCB. The program
    // is 5 * 8 + 0 = 40. A Program Change has a single data byte, so the third value is 0.
    EXPECT_THAT(sent, testing::ElementsAre(Msg{0xCB, 40, 0}));
}

TEST_F(InstrumentMenuTest, LastItemOfLastFamilyOnChannelOne) {
    menu.setTrackCaption(0);
    menu.item(15, 7)->trigger();
    // The highest program, 15 * 8 + 7 = 127, on the lowest channel, whose status is 0xC0 itself.
    EXPECT_THAT(sent, testing::ElementsAre(Msg{0xC0, 127, 0}));
}

TEST_F(InstrumentMenuTest, AHeaderWithoutAChannelSendsNothing) {
    // A channel of 0 means none and has to stop the send: 0xC0 + 0 - 1 would be 0xBF, a Control
    // Change on channel 16.
    menu.item(0, 0)->trigger();  // no pop-up yet: the header names no channel
    EXPECT_TRUE(sent.empty());
}

TEST(ChannelFromTrackCaption, ReadsTheLeadingNumberAfterTrack) {
    EXPECT_EQ(ChannelFromTrackCaption(QStringLiteral("Track3 演奏楽器変更")), 3);
    EXPECT_EQ(ChannelFromTrackCaption(QStringLiteral("Track16 演奏楽器変更")), 16);
    // A null caption, or one without digits after the word, gives 0. That cannot be mistaken for a
    // channel, as those run from 1 to 16.
    EXPECT_EQ(ChannelFromTrackCaption(QString()), 0);
    EXPECT_EQ(ChannelFromTrackCaption(QStringLiteral("Track")), 0);
}

}  // namespace
}  // namespace velmora
