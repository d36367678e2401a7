#include "display/Artwork.h"

#include "display/DisplayLayout.h"
#include "display/PanelGeometry.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace velmora {

namespace {

QRect ToQRect(const PixelRect& r) { return {r.left, r.top, r.width, r.height}; }

QImage Blank(int w, int h, const QColor& fill) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

QFont SmallFont(int pixels, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// A sunken frame around a field, one pixel outside it.
void Sunken(QPainter& p, const QRect& r) {
    p.setPen(QColor(20, 22, 25));
    p.drawLine(r.left() - 1, r.top() - 1, r.right() + 1, r.top() - 1);
    p.drawLine(r.left() - 1, r.top() - 1, r.left() - 1, r.bottom() + 1);
    p.setPen(QColor(88, 94, 102));
    p.drawLine(r.left() - 1, r.bottom() + 1, r.right() + 1, r.bottom() + 1);
    p.drawLine(r.right() + 1, r.top() - 1, r.right() + 1, r.bottom() + 1);
}

// A field of its own colour in a sunken frame: labels, meters and bars sit on these.
void SunkenField(QPainter& p, const PixelRect& field, const QColor& fill) {
    const QRect r = ToQRect(field);
    Sunken(p, r);
    p.fillRect(r, fill);
}

// ---- seven-segment digits ----

// Segments a..g of an 11 x 14 cell, as rectangles (x, y, w, h).
constexpr std::array<std::array<int, 4>, 7> kSegments{{
    {2, 0, 7, 2},   // a, top
    {8, 1, 2, 6},   // b, upper right
    {8, 7, 2, 6},   // c, lower right
    {2, 12, 7, 2},  // d, bottom
    {1, 7, 2, 6},   // e, lower left
    {1, 1, 2, 6},   // f, upper left
    {2, 6, 7, 2},   // g, middle
}};
// Which segments each digit lights, bit 0 = a.
constexpr std::array<int, 10> kDigitSegments{0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

QImage MakeCharPic() {
    QImage img = Blank(119, kDigitHeight, palette::kGlass);
    QPainter p(&img);
    for (int d = 0; d < 10; ++d) {
        const int x0 = DigitCellLeft(d);
        for (int s = 0; s < 7; ++s) {
            const auto& r = kSegments[s];
            if ((kDigitSegments[d] >> s) & 1) p.fillRect(x0 + r[0], r[1], r[2], r[3], palette::kGlassInk);
        }
    }
    return img;
}

QImage MakeDigitField(int width, std::initializer_list<int> digitX, std::initializer_list<std::pair<int, char>> marks) {
    QImage img = Blank(width, 16, palette::kGlass);
    QPainter p(&img);
    const QImage digits = MakeCharPic();
    // The field starts with zeros in every place so that it reads as a whole
    // display before the first song.
    for (int x : digitX) p.drawImage(x, 1, digits, DigitCellLeft(0), 0, kDigitWidth, kDigitHeight);
    for (auto [x, what] : marks) {
        if (what == ':') {
            p.fillRect(x, 4, 2, 2, palette::kGlassInk);
            p.fillRect(x, 10, 2, 2, palette::kGlassInk);
        } else if (what == '.') {
            p.fillRect(x, 12, 2, 2, palette::kGlassInk);
        } else {  // slash between the running and the total value
            p.setPen(palette::kGlassInk);
            p.drawLine(x + 4, 2, x, 13);
        }
    }
    return img;
}

// ---- marks ----

QImage MakeMarks(int height, bool lit) {
    QImage img = Blank(67, height, palette::kGlass);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(SmallFont(10, true));
    const std::array<const char*, 3> names{"GS", "XG", "GM"};
    const std::array<int, 3> xs{0, 23, 46};
    const int top = height == 15 ? 1 : 0;  // MIDIMark keeps the marks one row down
    for (int i = 0; i < 3; ++i) {
        const QRect box(xs[i], top, 21, 14);
        if (lit) {
            p.fillRect(box, palette::kGlassInk);
            p.setPen(palette::kGlass.lighter(115));
        } else {
            p.setPen(palette::kGlassFaint);
            p.drawRect(box.adjusted(0, 0, -1, -1));
        }
        p.drawText(box, Qt::AlignCenter, QString::fromLatin1(names[i]));
    }
    return img;
}

// ---- level display ----

QImage MakeEqBackground() {
    QImage img = Blank(118, 88, palette::kSegmentDark);
    QPainter p(&img);
    for (int ch = 1; ch <= 16; ++ch)
        for (int row = 0; row <= 15; ++row) {
            const PixelRect r = LevelCellRect(ch, row);
            p.fillRect(r.left, r.top, r.width, r.height - 1, palette::kSegmentOff);
        }
    // Channel numbers under the columns, every fourth.
    p.setFont(SmallFont(7));
    p.setPen(palette::kSegmentOff.lighter(170));
    for (int ch = 1; ch <= 16; ch += 3) {
        const PixelRect r = LevelCellRect(ch, 0);
        p.drawText(QRect(r.left - 4, 64, 14, 9), Qt::AlignCenter, QString::number(ch));
    }
    return img;
}

QImage MakeEqCells() {
    QImage img = Blank(13, 3, palette::kSegmentDark);
    QPainter p(&img);
    p.fillRect(0, 0, 6, 2, palette::kSegmentOff);
    p.fillRect(7, 0, 6, 2, palette::kSegmentOn);
    return img;
}

// ---- knobs and lamps ----

QImage MakeKnob(const QColor& back) {
    QImage img = Blank(15, 15, back);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QRadialGradient g(QPointF(6, 5), 9);
    g.setColorAt(0, QColor(150, 156, 164));
    g.setColorAt(1, QColor(52, 56, 62));
    p.setPen(QColor(16, 18, 20));
    p.setBrush(g);
    p.drawEllipse(QRectF(0.5, 0.5, 14, 14));
    return img;
}

QImage MakeLamp(bool lit) {
    QImage img = Blank(12, 12, palette::kBody);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QRadialGradient g(QPointF(5, 4.5), 7);
    if (lit) {
        g.setColorAt(0, QColor(255, 255, 200));
        g.setColorAt(0.5, QColor(255, 170, 40));
        g.setColorAt(1, QColor(170, 70, 0));
    } else {
        g.setColorAt(0, QColor(110, 84, 60));
        g.setColorAt(1, QColor(50, 36, 26));
    }
    p.setPen(QColor(12, 12, 12));
    p.setBrush(g);
    p.drawEllipse(QRectF(1, 1, 10, 10));
    return img;
}

QImage MakeTab(bool selected) {
    QImage img = Blank(geometry::kTabWidth, geometry::kTabHeight, palette::kBody);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(0, 0, 0, geometry::kTabHeight);
    if (selected) {
        g.setColorAt(0, QColor(70, 120, 220));
        g.setColorAt(1, QColor(20, 50, 140));
    } else {
        g.setColorAt(0, QColor(40, 40, 44));
        g.setColorAt(1, QColor(4, 4, 6));
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(1.5, 2.5, geometry::kTabWidth - 3, geometry::kTabHeight + 4), 5, 5);
    p.setPen(selected ? QColor(120, 170, 255) : QColor(90, 94, 100));
    p.setBrush(g);
    p.drawPath(path);
    return img;
}

// ---- transport buttons ----

QImage MakeButtonBase(bool lit) {
    QImage img = Blank(geometry::kButtonWidth, geometry::kButtonHeight, palette::kBody);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(0, 0, 0, geometry::kButtonHeight);
    g.setColorAt(0, QColor(96, 102, 110));
    g.setColorAt(1, QColor(46, 50, 56));
    p.setPen(QColor(14, 15, 17));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, geometry::kButtonWidth - 1, geometry::kButtonHeight - 1), 3, 3);
    p.setPen(lit ? QColor(120, 255, 150) : QColor(220, 224, 228));
    p.setBrush(lit ? QColor(120, 255, 150) : QColor(220, 224, 228));
    return img;
}

void Triangle(QPainter& p, double x, double cy, double w, double h, bool right) {
    QPainterPath path;
    if (right) {
        path.moveTo(x, cy - h / 2);
        path.lineTo(x + w, cy);
        path.lineTo(x, cy + h / 2);
    } else {
        path.moveTo(x + w, cy - h / 2);
        path.lineTo(x, cy);
        path.lineTo(x + w, cy + h / 2);
    }
    path.closeSubpath();
    p.drawPath(path);
}

QImage MakeButtonFace(TransportButtonKind kind, bool lit) {
    QImage img = MakeButtonBase(lit);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink = lit ? QColor(120, 255, 150) : QColor(222, 226, 230);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const double cy = geometry::kButtonHeight / 2.0;
    switch (kind) {
        case TransportButtonKind::Play: Triangle(p, 10, cy, 9, 10, true); break;
        case TransportButtonKind::Stop: p.drawRect(QRectF(9.5, cy - 4.5, 9, 9)); break;
        case TransportButtonKind::Pause:
            p.drawRect(QRectF(9, cy - 5, 3.5, 10));
            p.drawRect(QRectF(15.5, cy - 5, 3.5, 10));
            break;
        case TransportButtonKind::Rew:
            Triangle(p, 5, cy, 8, 9, false);
            Triangle(p, 13, cy, 8, 9, false);
            break;
        case TransportButtonKind::FF:
            Triangle(p, 7, cy, 8, 9, true);
            Triangle(p, 15, cy, 8, 9, true);
            break;
        case TransportButtonKind::Prev:
            p.drawRect(QRectF(7, cy - 4.5, 2, 9));
            Triangle(p, 9, cy, 6, 9, false);
            Triangle(p, 15, cy, 6, 9, false);
            break;
        case TransportButtonKind::Next:
            Triangle(p, 7, cy, 6, 9, true);
            Triangle(p, 13, cy, 6, 9, true);
            p.drawRect(QRectF(19, cy - 4.5, 2, 9));
            break;
        case TransportButtonKind::Start:
            p.drawRect(QRectF(8, cy - 4.5, 2, 9));
            Triangle(p, 11, cy, 9, 10, true);
            break;
        case TransportButtonKind::Count: break;
    }
    return img;
}

QImage MakeSliderKnob() {
    QImage img = Blank(geometry::kSliderKnobWidth, geometry::kSliderKnobHeight, palette::kBody);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(0, 0, geometry::kSliderKnobWidth, 0);
    g.setColorAt(0, QColor(210, 214, 220));
    g.setColorAt(1, QColor(110, 116, 124));
    p.setPen(QColor(20, 22, 24));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, geometry::kSliderKnobWidth - 1, geometry::kSliderKnobHeight - 1), 2, 2);
    p.setPen(QColor(60, 64, 70));
    p.drawLine(QPointF(6, 3), QPointF(6, 9));
    return img;
}

// ---- backgrounds ----

QImage MakePanelBackground() {
    using namespace geometry;
    QImage img(kPanelWidth, kPanelHeight, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient body(0, 0, 0, kPanelHeight);
    body.setColorAt(0, QColor(52, 56, 62));
    body.setColorAt(1, QColor(30, 32, 36));
    p.fillRect(img.rect(), body);
    p.setPen(palette::kBodyLine);
    p.drawRect(0, 0, kPanelWidth - 1, kPanelHeight - 1);

    // Name plate over the buttons.
    p.setFont(SmallFont(15, true));
    p.setPen(QColor(200, 206, 214));
    p.drawText(QRect(8, 8, 124, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Velmora"));
    p.setFont(SmallFont(8));
    p.setPen(QColor(140, 148, 156));
    p.drawText(QRect(8, 30, 124, 12), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("MIDI FILE PLAYER"));

    SunkenField(p, kGlass, palette::kGlass);
    const QRect glass = ToQRect(kGlass);
    // A soft sheen along the top of the glass.
    QLinearGradient sheen(0, glass.top(), 0, glass.top() + 12);
    sheen.setColorAt(0, QColor(255, 255, 255, 40));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRect(glass.left(), glass.top(), glass.width(), 12), sheen);

    const QRect eq = ToQRect(kEQ);
    Sunken(p, eq);
    SunkenField(p, kLLevel, Qt::black);
    SunkenField(p, kRLevel, Qt::black);
    p.setFont(SmallFont(7, true));
    p.setPen(QColor(150, 156, 164));
    p.drawText(QRect(kLLevel.left - 8, kLLevel.top - 2, 7, 9), Qt::AlignCenter, QStringLiteral("L"));
    p.drawText(QRect(kRLevel.left - 8, kRLevel.top - 2, 7, 9), Qt::AlignCenter, QStringLiteral("R"));

    // Slider groove with tick marks every tenth of the travel.
    const QRect track = ToQRect(kSliderTrack);
    p.fillRect(track.adjusted(0, 3, 0, -3), QColor(14, 15, 17));
    p.setPen(QColor(96, 102, 110));
    p.drawLine(track.left(), track.bottom() - 2, track.right(), track.bottom() - 2);
    const int travel = TwipsToPixels(kKnobLeftMax - kKnobLeftMin);
    for (int i = 0; i <= 10; ++i) {
        const int x = TwipsToPixels(kKnobLeftMin) + kSliderKnobWidth / 2 + travel * i / 10;
        p.drawLine(x, track.top() - 3, x, track.top() - 1);
    }
    return img;
}

void DrawKeyboardRow(QPainter& p, int channel) {
    const int top = 19 * channel - 4;
    // Gaps between the white keys and the line under the keyboard.
    p.fillRect(199, top, 280, 15, QColor(24, 26, 30));
    for (int note = 0; note < 120; ++note) {
        if (IsBlackKey(note)) continue;
        const PixelRect mark = KeyMarkRect(channel, note);
        p.fillRect(mark.left, top, mark.width, 15, Qt::white);
    }
    for (int note = 0; note < 120; ++note) {
        if (!IsBlackKey(note)) continue;
        const PixelRect mark = KeyMarkRect(channel, note);
        p.fillRect(mark.left, mark.top, mark.width, mark.height, QColor(128, 128, 128));
        const PixelRect edge = BlackKeyEdgeRect(channel, note);
        p.fillRect(edge.left, edge.top, edge.width, edge.height, QColor(192, 192, 192));
    }
}

QImage MakeStripBackground() {
    using namespace geometry;
    QImage img = Blank(kKeyboardWidth, kPageHeight, palette::kBody);
    QPainter p(&img);
    p.setFont(SmallFont(9, true));
    p.setPen(palette::kTitle);
    p.drawText(QRect(20, 0, 120, 12), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Instrument"));
    p.drawText(QRect(147, 0, 48, 12), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Bank"));
    p.drawText(QRect(199, 0, 120, 12), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Keyboard"));
    p.setPen(palette::kBodyLine);
    p.drawLine(2, 12, kKeyboardWidth - 3, 12);

    p.setFont(SmallFont(7));
    for (int i = 0; i < 16; ++i) {
        const int ch = i + 1;
        // Channel number under the lamp, in the six pixels between it and
        // the next row's lamp, which it must not touch.
        p.setPen(QColor(120, 126, 134));
        p.setFont(SmallFont(6, true));
        p.drawText(QRect(0, 19 * i + 25, 18, 6), Qt::AlignCenter, QString::number(ch));
        p.setFont(SmallFont(7));
        for (const PixelRect& r : {InstLabelRect(i), BankLabelRect(i), MapLabelRect(i)})
            SunkenField(p, r, palette::kField);
        p.fillRect(ToQRect(VolMeterRect(i)), QColor(16, 18, 20));
        DrawKeyboardRow(p, ch);
    }

    p.setPen(palette::kBodyLine);
    p.drawLine(2, kStatusTop - 1, kKeyboardWidth - 3, kStatusTop - 1);
    p.setFont(SmallFont(9, true));
    p.setPen(palette::kTitle);
    p.drawText(QRect(4, 320, 26, 13), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Note"));
    p.drawText(QRect(126, 320, 52, 13), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TimeBase"));
    p.drawText(QRect(212, 320, 28, 13), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Beat"));
    p.drawText(QRect(274, 320, 26, 13), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("BPM"));
    p.drawText(QRect(334, 320, 24, 13), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("CPU"));
    for (const PixelRect& r : {kNoteOnPic, kCPULoadPic}) SunkenField(p, r, QColor(16, 18, 20));
    return img;
}

QImage MakeMeterBackground(const QImage& knob) {
    using namespace geometry;
    QImage img = Blank(kMeterWidth, kPageHeight, palette::kBody);
    QPainter p(&img);
    p.setFont(SmallFont(7, true));
    p.setPen(palette::kTitle);
    const std::array<const char*, 7> titles{"Vol", "Pan", "Exp", "Pit", "Mod", "Rev", "Cho"};
    for (int j = 1; j <= 7; ++j) {
        const PixelRect k = DialKnobRect(j, 1);
        p.drawText(QRect(k.left - 2, 0, k.width + 4, 12), Qt::AlignCenter, QString::fromLatin1(titles[j - 1]));
    }
    p.setPen(palette::kBodyLine);
    p.drawLine(1, 12, kMeterWidth - 2, 12);
    p.drawLine(0, 0, 0, kPageHeight - 1);
    for (int ch = 1; ch <= 16; ++ch)
        for (int j = 1; j <= 7; ++j) {
            const PixelRect k = DialKnobRect(j, ch);
            p.drawImage(k.left, k.top, knob);
        }
    return img;
}

Artwork Build() {
    Artwork a;
    a.knob = MakeKnob(palette::kBody);
    a.stripBackground = MakeStripBackground();
    a.meterBackground = MakeMeterBackground(a.knob);
    a.lampOff = MakeLamp(false);
    a.lampOn = MakeLamp(true);
    a.tabSelected = MakeTab(true);
    a.tabUnselected = MakeTab(false);
    a.panelBackground = MakePanelBackground();
    a.charPic = MakeCharPic();
    a.timePic = MakeDigitField(118, {3, 13, 31, 41, 65, 75, 93, 103}, {{26, ':'}, {54, '/'}, {88, ':'}});
    a.posPic = MakeDigitField(148, {5, 15, 25, 35, 50, 60, 80, 90, 100, 110, 125, 135},
                              {{47, '.'}, {72, '/'}, {122, '.'}});
    a.marksGrey = MakeMarks(15, false);
    a.marksLit = MakeMarks(14, true);
    a.eqBackground = MakeEqBackground();
    a.eqCells = MakeEqCells();
    a.sliderKnob = MakeSliderKnob();
    a.playPic[0] = MakeButtonFace(TransportButtonKind::Play, false);
    a.playPic[1] = MakeButtonFace(TransportButtonKind::Play, true);
    for (int k = 0; k < static_cast<int>(TransportButtonKind::Count); ++k)
        a.buttonFaces[k] = MakeButtonFace(static_cast<TransportButtonKind>(k), false);
    return a;
}

}  // namespace

const Artwork& TheArtwork() {
    static const Artwork art = Build();
    return art;
}

}  // namespace velmora
