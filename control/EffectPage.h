#pragma once
// EffectBasePic, the effect page of the main window: ten equaliser knobs
// that bend note velocities by key range, three knobs that offset pan,
// reverb and chorus on every channel, and the "Effect Information" box that
// follows one channel's effect controllers.
//
// UI thread only. The knobs write the engine's live controls, which the
// sequencer thread reads on every message (one relaxed store per value).

#include <QWidget>

#include <array>
#include <functional>

#include "playback/ChannelState.h"
#include "playback/LiveControls.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace velmora {

class EffectKnob;

// The fields of the information box, in the order of EffectCap(0..5).
enum class EffectField : int { Reverb, Chorus, Tremolo, Celeste, Phaser, Pan, Count };
inline constexpr int kEffectFields = static_cast<int>(EffectField::Count);

class EffectPage : public QWidget {
    Q_OBJECT
public:
    // `resendEffects` is the engine's effect resend, run once when an effect
    // knob is let go.
    EffectPage(EffectControls& live, const ChannelState& channels, std::function<void()> resendEffects,
               QWidget* parent = nullptr);

    static constexpr int kWidth = 611;
    static constexpr int kHeight = 335;

    // Places every knob, value label and the check box from the live
    // controls, with the value-to-position rules (the settings load).
    void restoreFromValues();
    // The channel chooser's sixteen entries "Track 1".."Track 16", replacing
    // whatever it held.
    void fillTrackChooser();

    // The channel the information box follows (1..16), 0 before a choice.
    int effectInfoChannel() const { return effectInfoChannel_; }
    // One field of the information box (the drawing pass, for the followed
    // channel only).
    void showEffectValue(EffectField field, int value);
    // What an output reset shows: 0 everywhere, 64 for the pan.
    void resetEffectValues();

    // The page's controls, by their names.
    EffectKnob* eqSlide(int k) const { return eqSlide_[static_cast<size_t>(k)]; }
    QLabel* eqNum(int k) const { return eqNum_[static_cast<size_t>(k)]; }
    EffectKnob* effectSlide(int k) const { return effectSlide_[static_cast<size_t>(k)]; }
    // ReverbCap, ChorsCap, PanCap for k = 0, 1, 2.
    QLabel* effectValueCaption(int k) const { return effectValueCap_[static_cast<size_t>(k)]; }
    QCheckBox* eqEnabled() const { return eqEnabled_; }
    QPushButton* resetButton() const { return command1_; }
    QComboBox* trackNum() const { return trackNum_; }
    QLabel* effectCap(int f) const { return effectCap_[static_cast<size_t>(f)]; }

    // The drag handlers, as the knobs' pointer events reach them (twips
    // within the knob).
    void eqPress(int k, int y);
    void eqMove(int k, int y);
    void eqRelease(int k);
    void effectPress(int k, int x);
    void effectMove(int k, int x);
    void effectRelease(int k);
    void resetEqualizer();                // Click of Command1
    void chooseInfoChannel(int listIndex); // Click of TrackNum

signals:
    // The information box follows another channel (1..16); the drawing pass
    // then reports that channel's changes through showEffectValue.
    void infoChannelChosen(int channel);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Value32& offsetOf(int k);
    void build();

    EffectControls& live_;
    const ChannelState& channels_;
    std::function<void()> resendEffects_;

    int16_t dragActive_ = 0;  // DragActive: -1 while a knob is held
    int dragOrigin_ = 0;      // DragOrigin: the pointer within the knob at the press (twips)
    int effectInfoChannel_ = 1;  // the chooser shows "Track 1" from the start

    std::array<EffectKnob*, kEqBands> eqSlide_{};
    std::array<QLabel*, kEqBands> eqNum_{};
    std::array<EffectKnob*, 3> effectSlide_{};
    std::array<QLabel*, 3> effectValueCap_{};
    std::array<QLabel*, kEffectFields> effectCap_{};
    QCheckBox* eqEnabled_ = nullptr;
    QPushButton* command1_ = nullptr;
    QComboBox* trackNum_ = nullptr;
};

}  // namespace velmora
