#pragma once
// The drawing pass of the channel strips, run by the DrawInterval timer:
// keyboard, meters, labels, note count, tempo and controllers, in this order.
// Every step compares a current table with its shown twin and draws only the
// items that differ; the loops over all keys and controllers compare integers
// only. Between steps, and inside the long loops, pending events run.
//
// UI thread only. The tables are written by the sequencer thread without
// locks; a pass may see a value from just before or after a change and the
// next pass shows the current one.

#include "display/EventYield.h"
#include "playback/ChannelState.h"
#include "playback/PanelState.h"

#include <QString>

#include <functional>
#include <string>

namespace velmora {

class ControlPanel;
class KeyboardPage;
class MeterPanel;

class DrawingPass {
public:
    // The instrument label text of a program (the caller supplies the names).
    using InstrumentNamer = std::function<QString(int program)>;
    // The program a channel (1..16) sounds with for the song's own program
    // (an arrangement may map it); none: the song's own.
    using SoundingProgram = std::function<int(int channel, int program)>;
    // Effect information field 0..5 shows a new value.
    using EffectInfoSink = std::function<void(int field, int value)>;

    // `marks` are the entries of `state` the pass writes back (the note count).
    DrawingPass(const ChannelState& state, ChannelDisplayMarks& marks, ChannelShown& shown, const PanelState& panel,
                KeyboardPage& keys, MeterPanel& meters, const int16_t& displayHalt);

    void setControlPanel(ControlPanel* panel) { controlPanel_ = panel; }
    void setYield(EventYield yield) { yield_ = std::move(yield); }
    void setInstrumentNamer(InstrumentNamer namer) { namer_ = std::move(namer); }
    void setSoundingProgram(SoundingProgram sounding) { sounding_ = std::move(sounding); }
    void setEffectInfoSink(EffectInfoSink sink) { effectInfo_ = std::move(sink); }
    void setEffectInfoChannel(int channel) { effectInfoChannel_ = channel; }
    int effectInfoChannel() const { return effectInfoChannel_; }

    void Run();  // the whole pass

    void DrawKeyboard();
    void DrawMeters();
    void DrawLabels();
    void DrawNoteCount();
    void DrawTempo();
    void DrawControllers();

    QString instrumentName(int program) const;
    const std::string& bpmShown() const { return bpmShown_; }

private:
    bool halted() const { return displayHalt_ == -1; }
    void yield() {
        if (yield_) yield_();
    }
    void followReset();

    const ChannelState& state_;
    ChannelDisplayMarks& marks_;
    ChannelShown& shown_;
    const PanelState& panel_;
    KeyboardPage& keys_;
    MeterPanel& meters_;
    ControlPanel* controlPanel_ = nullptr;
    const int16_t& displayHalt_;
    EventYield yield_ = YieldToEventLoop;
    InstrumentNamer namer_;
    SoundingProgram sounding_;
    EffectInfoSink effectInfo_;
    int effectInfoChannel_ = 1;  // EffectInfoChannel: "Track 1", as the chooser shows, until one is chosen
    std::string bpmShown_;       // BpmShown
    int32_t resetCountSeen_ = 0;
};

}  // namespace velmora
