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

}  // namespace velmora
