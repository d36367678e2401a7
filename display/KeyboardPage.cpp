#include "display/KeyboardPage.h"

#include "display/Artwork.h"
#include "display/DisplayLayout.h"
#include "display/InstrumentLabel.h"
#include "display/LevelBar.h"
#include "display/PanelGeometry.h"
#include "display/PartSwitchLamp.h"

#include <QLabel>

namespace velmora {

namespace {

const QColor kKeyOn{0, 0, 255};          // KeyOnBrush
const QColor kWhiteKey{255, 255, 255};   // WhiteKeyBrush
const QColor kBlackKey{128, 128, 128};   // BlackKeyBrush
const QColor kBlackKeyEdge{192, 192, 192};  // BlackKeyEdgeBrush

bool IsStrip(int index) { return index >= 0 && index < 16; }

void Place(QWidget* w, const PixelRect& r) { w->setGeometry(r.left, r.top, r.width, r.height); }

QLabel* FieldLabel(QWidget* parent, const PixelRect& r, int pixelSize, Qt::Alignment align, bool onGlass) {
    auto* l = new QLabel(parent);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    l->setFont(f);
    l->setAlignment(align);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, onGlass ? QColor(0, 0, 0) : QColor(210, 216, 222));
    l->setPalette(pal);
    Place(l, r);
    return l;
}

}  // namespace

KeyboardPage::KeyboardPage(QWidget* parent) : PictureBox(TheArtwork().stripBackground, parent) {
    using namespace geometry;
    for (int i = 0; i < 16; ++i) {
        PartSwOn[i] = new PartSwitchLamp(i, this);
        Place(PartSwOn[i], PartSwRect(i));

        InstLabels[i] = new InstrumentLabel(i, this);
        QFont f = InstLabels[i]->font();
        f.setPixelSize(11);
        InstLabels[i]->setFont(f);
        InstLabels[i]->setIndent(2);
        Place(InstLabels[i], InstLabelRect(i));
        QPalette pal = InstLabels[i]->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        InstLabels[i]->setPalette(pal);

        BankLabels[i] = FieldLabel(this, BankLabelRect(i), 10, Qt::AlignRight | Qt::AlignVCenter, true);
        MapLabels[i] = FieldLabel(this, MapLabelRect(i), 10, Qt::AlignRight | Qt::AlignVCenter, true);
        // Bank and map start at 0 like the tables, so the first pass has nothing to write.
        BankLabels[i]->setText(QStringLiteral("0"));
        MapLabels[i]->setText(QStringLiteral("0"));
        VolMeters[i] = new LevelBar(palette::kMeterBar, 2, this);
        VolMeters[i]->move(VolMeterRect(i).left, VolMeterRect(i).top);

        connect(PartSwOn[i], &PartSwitchLamp::pressed, this, &KeyboardPage::partSwitchPressed);
        connect(InstLabels[i], &InstrumentLabel::rightPressed, this, &KeyboardPage::instrumentLabelRightPressed);
    }
    const auto status = Qt::AlignRight | Qt::AlignVCenter;
    NoteKZ = FieldLabel(this, kNoteKZ, 10, status, false);
    NoteOnPic = new LevelBar(palette::kNoteBar, kNoteOnPic.height, this);
    NoteOnPic->move(kNoteOnPic.left, kNoteOnPic.top);
    TBLabel = FieldLabel(this, kTBLabel, 10, Qt::AlignLeft | Qt::AlignVCenter, false);
    BeatLabel = FieldLabel(this, kBeatLabel, 10, Qt::AlignLeft | Qt::AlignVCenter, false);
    // Until a song gives a time signature the label reads as the common time.
    BeatLabel->setText(QStringLiteral("4/4"));
    BPMLabel = FieldLabel(this, kBPMLabel, 10, Qt::AlignLeft | Qt::AlignVCenter, false);
    CPULoadCap = FieldLabel(this, kCPULoadCap, 10, status, false);
    CPULoadCap->setText(QStringLiteral("0%"));
    CPULoadPic = new LevelBar(palette::kCpuBar, kCPULoadPic.height, this);
    CPULoadPic->move(kCPULoadPic.left, kCPULoadPic.top);
}

void KeyboardPage::paintKey(int channel, int note, bool sounding) {
    const PixelRect r = KeyMarkRect(channel, note);
    const QRect mark(r.left, r.top, r.width, r.height);
    if (sounding) {
        fill(mark, kKeyOn);
    } else if (IsBlackKey(note)) {
        fill(mark, kBlackKey);
        const PixelRect e = BlackKeyEdgeRect(channel, note);
        fill(QRect(e.left, e.top, e.width, e.height), kBlackKeyEdge);
    } else {
        fill(mark, kWhiteKey);
    }
}

void KeyboardPage::showMeter(int index, int barWidth) {
    if (IsStrip(index)) VolMeters[index]->setBarWidth(barWidth);
}

void KeyboardPage::showInstrument(int index, const QString& name) {
    if (IsStrip(index)) InstLabels[index]->setInstrumentName(name);
}

void KeyboardPage::showBank(int index, int msb) {
    if (IsStrip(index)) BankLabels[index]->setText(QString::number(msb));
}

void KeyboardPage::showMap(int index, int lsb) {
    if (IsStrip(index)) MapLabels[index]->setText(QString::number(lsb));
}

void KeyboardPage::setInstrumentMuted(int index, bool muted) {
    if (!IsStrip(index)) return;
    InstrumentLabel* label = InstLabels[index];
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, muted ? palette::kMutedCaption : QColor(0, 0, 0));
    label->setPalette(pal);
}

void KeyboardPage::setLampLit(int index, bool lit) {
    if (IsStrip(index)) PartSwOn[index]->setLit(lit);
}

void KeyboardPage::showNoteCount(int count, int barWidth) {
    const QString text = QString::number(count);
    // The label compares its own text, so an unchanged count repaints nothing.
    if (NoteKZ->text() != text) NoteKZ->setText(text);
    NoteOnPic->setBarWidth(barWidth);
}

void KeyboardPage::showTempo(const QString& text) { BPMLabel->setText(text); }
void KeyboardPage::showTimeBase(const QString& text) { TBLabel->setText(text); }
void KeyboardPage::showBeat(const QString& text) { BeatLabel->setText(text); }

void KeyboardPage::showCpuLoad(int percent, int barWidth) {
    CPULoadPic->setBarWidth(barWidth);
    const QString text = QString::number(percent) + QLatin1Char('%');
    if (CPULoadCap->text() != text) CPULoadCap->setText(text);
}

void KeyboardPage::ResetStrips(const QString& name) {
    using namespace geometry;
    for (int i = 0; i < 16; ++i) {
        VolMeters[i]->move(VolMeterRect(i).left, VolMeterRect(i).top);
        VolMeters[i]->setBarWidth(0);
        InstrumentLabel* label = InstLabels[i];
        label->move(InstLabelRect(i).left, InstLabelRect(i).top);
        QFont f = label->font();
        f.setBold(false);
        label->setFont(f);
        label->setText(name);
        PartSwOn[i]->move(PartSwRect(i).left, PartSwRect(i).top);
        BankLabels[i]->move(BankLabelRect(i).left, BankLabelRect(i).top);
        MapLabels[i]->move(MapLabelRect(i).left, MapLabelRect(i).top);
    }
    NoteOnPic->setBarWidth(0);
    CPULoadPic->setBarWidth(0);
    InstLabels[9]->setText(QStringLiteral("DrumSet"));
}

KeyboardPage::TestParts KeyboardPage::testParts() const {
    return {PartSwOn, InstLabels, BankLabels, MapLabels, VolMeters, NoteKZ, NoteOnPic, TBLabel, BeatLabel, BPMLabel,
            CPULoadCap, CPULoadPic};
}

}  // namespace velmora
