#include "display/DrawingPass.h"
#include "platform/DrumChannel.h"

#include "display/ControlPanel.h"
#include "display/DisplayLayout.h"
#include "display/KeyboardPage.h"
#include "display/MeterPanel.h"

#include <algorithm>

namespace velmora {

namespace {

// The ten controller kinds in drawing order, with their dial column (0: no
// dial) and their field in the effect information box (-1: none).
struct ControllerKind {
    Controller table;
    int dial;
    int effectField;
};
constexpr std::array<ControllerKind, 10> kKinds{{
    {Controller::Volume, 1, -1},
    {Controller::Pan, 2, 5},
    {Controller::Expression, 3, -1},
    {Controller::PitchBend, 4, -1},
    {Controller::Modulation, 5, -1},
    {Controller::Reverb, 6, 0},
    {Controller::Chorus, 7, 1},
    {Controller::Tremolo, 0, 2},
    {Controller::Celeste, 0, 3},
    {Controller::Phaser, 0, 4},
}};


int16_t ResetValue(Controller c) {
    switch (c) {
        case Controller::Volume: return 100;
        case Controller::Pan: return 64;
        default: return 0;
    }
}

}  // namespace

DrawingPass::DrawingPass(const ChannelState& state, ChannelDisplayMarks& marks, ChannelShown& shown,
                         const PanelState& panel, KeyboardPage& keys, MeterPanel& meters, const int16_t& displayHalt)
    : state_(state), marks_(marks), shown_(shown), panel_(panel), keys_(keys), meters_(meters), displayHalt_(displayHalt) {
    resetCountSeen_ = Load(state_.resetCount);
}

QString DrawingPass::instrumentName(int program) const {
    if (namer_) return namer_(program);
    return QString::number(program + 1) + QLatin1Char(':');
}

void DrawingPass::Run() {
    DrawKeyboard();
    yield();
    DrawMeters();
    yield();
    DrawLabels();
    yield();
    DrawNoteCount();
    yield();
    DrawTempo();
    yield();
    DrawControllers();
}

void DrawingPass::DrawKeyboard() {
    int32_t total = 0;
    for (int ch = 1; ch <= kChannels; ++ch) {
        auto& current = state_.noteMatrix[ch];
        auto& shown = shown_.noteMatrix[ch];
        for (int n = 0; n < kNotes; ++n) {
            const int16_t v = current[n].load(std::memory_order_relaxed);
            if (v == -1) ++total;
            if (v != shown[n]) {
                keys_.paintKey(ch, n, v == -1);
                shown[n] = v;
                yield();
            }
            if (halted()) {
                Store(marks_.activeTotal, total);
                return;
            }
        }
        yield();
    }
    Store(marks_.activeTotal, total);
}

void DrawingPass::DrawMeters() {
    BalanceSums sums;
    for (int ch = 1; ch <= kChannels; ++ch) {
        yield();
        const int old = shown_.meter[ch];
        const int target = Load(state_.meterLevel[ch]);
        if (old != target) {
            shown_.meter[ch] = NextMeterShown(old, target);
            if (controlPanel_) controlPanel_->UpdateLevelColumn(ch, old, shown_.meter[ch]);
            keys_.showMeter(ch - 1, VolMeterWidth(std::clamp(shown_.meter[ch], 0, 15)));
        }
        AddToBalance(sums, shown_.meter[ch], Load(state_.ctl(Controller::Pan, ch)));
        if (halted()) return;
        yield();
    }
    const BalanceSums scaled = ScaleBalance(sums);
    if (controlPanel_) controlPanel_->UpdateBalanceBars(scaled.left, scaled.right);
}

void DrawingPass::DrawLabels() {
    for (int ch = 1; ch <= kChannels; ++ch) {
        // Channel 10 keeps "DrumSet" whatever program it receives. The label
        // names the instrument that sounds, so a chosen arrangement shows.
        const int32_t own = Load(state_.program[ch]);
        const int32_t program = sounding_ ? sounding_(ch, own) : own;
        if (ch != kDrumChannel && program != shown_.program[ch]) {
            shown_.program[ch] = program;
            keys_.showInstrument(ch - 1, instrumentName(program));
        }
        const int32_t msb = Load(state_.bankMsb[ch]);
        if (msb != shown_.bankMsb[ch]) {
            shown_.bankMsb[ch] = msb;
            keys_.showBank(ch - 1, msb);
        }
        const int32_t lsb = Load(state_.bankLsb[ch]);
        if (lsb != shown_.bankLsb[ch]) {
            shown_.bankLsb[ch] = lsb;
            keys_.showMap(ch - 1, lsb);
        }
        if (halted()) return;
    }
}

void DrawingPass::DrawNoteCount() {
    const int32_t n = std::max<int32_t>(Load(state_.activeTotal), 0);
    keys_.showNoteCount(n, NoteCountBarWidth(n));
}

void DrawingPass::DrawTempo() {
    // The engine publishes the tempo of the last change whose time has
    // passed; 0 before the first one.
    std::string t = TempoText(Load(panel_.tempoUs));
    if (t == bpmShown_) return;
    bpmShown_ = std::move(t);
    keys_.showTempo(QString::fromStdString(bpmShown_));
}

void DrawingPass::followReset() {
    const int32_t count = Load(state_.resetCount);
    if (count == resetCountSeen_) return;
    resetCountSeen_ = count;
    // The output reset set every controller to its start value; the twins
    // follow so the dials show the plain knob until the song changes one.
    meters_.clear();
    for (int k = 0; k < static_cast<int>(Controller::Count); ++k)
        for (int ch = 1; ch <= kChannels; ++ch) shown_.controllers[k][ch] = ResetValue(static_cast<Controller>(k));
}

void DrawingPass::DrawControllers() {
    followReset();
    for (const ControllerKind& kind : kKinds) {
        auto& shownTable = shown_.controllers[static_cast<int>(kind.table)];
        for (int ch = 1; ch <= kChannels; ++ch) {
            const int16_t v = Load(state_.ctl(kind.table, ch));
            const int16_t a = shownTable[ch];
            shownTable[ch] = v;
            if (a != v) {
                if (kind.dial) meters_.drawDial(kind.dial, ch, v);
                if (ch == effectInfoChannel_ && kind.effectField >= 0 && effectInfo_) effectInfo_(kind.effectField, v);
            }
            if (halted()) return;
        }
    }
}

}  // namespace velmora
