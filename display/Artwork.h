#pragma once
// The pictures of the two windows, painted by our own code once at start-up:
// a liquid-crystal panel look (dark body, pale green glass, black segments).
// Each image has the size its control has; positions inside the strip and
// meter backgrounds follow DisplayLayout so that a released key or a plain
// knob painted later matches the background exactly.
//
// UI thread only (QImage painting with fonts).

#include <QColor>
#include <QImage>

#include <array>

namespace velmora {

namespace palette {
inline const QColor kBody{38, 41, 46};          // window body between the fields
inline const QColor kBodyLine{70, 75, 82};
inline const QColor kTitle{190, 198, 206};      // column titles on the body
inline const QColor kGlass{168, 196, 136};      // liquid-crystal glass
inline const QColor kGlassInk{18, 28, 14};      // segments and text on the glass
inline const QColor kGlassFaint{140, 166, 112}; // unlit marks on the glass
inline const QColor kField{214, 226, 200};      // name and number fields of a strip
// A muted channel's caption: greyed, yet readable on the field (3.4:1; the
// light grey C0C0C0 gives 1.3:1).
inline const QColor kMutedCaption{118, 118, 118};
inline const QColor kMeterBar{40, 200, 120};    // channel level bar
inline const QColor kNoteBar{230, 160, 40};     // note-count bar
inline const QColor kCpuBar{220, 80, 60};       // CPU bar
inline const QColor kSegmentDark{12, 18, 14};   // level display background
inline const QColor kSegmentOff{34, 52, 40};
inline const QColor kSegmentOn{120, 250, 150};
}  // namespace palette

struct Artwork {
    QImage stripBackground;  // KeyBoradWnd, 480 x 335
    QImage meterBackground;  // MeterBasePic, 131 x 335, every knob plain
    QImage knob;             // MeterPic, 15 x 15
    QImage lampOff;          // PartSwOn's own picture, 12 x 12
    QImage lampOn;           // PartSw1, the lit lamp, 12 x 12
    QImage tabSelected;      // SPic, blue
    QImage tabUnselected;    // NSPic, black
    QImage panelBackground;  // CTLBase, 618 x 124
    QImage charPic;          // CharPic, digits 0..9, 119 x 14
    QImage timePic;          // TimePic's own image with colons and slash, 118 x 16
    QImage posPic;           // PosPic's own image with full stops and slash, 148 x 16
    QImage marksGrey;        // MIDIMark's own image, 67 x 15
    QImage marksLit;         // Marks, 67 x 14
    QImage eqBackground;     // EQ's own image, 118 x 88
    QImage eqCells;          // EQ_PIC: unlit cell at x 0..5, lit cell at x 7..12
    QImage sliderKnob;       // Picture3
    std::array<QImage, 2> playPic;  // PlayPic: 0 stopped or paused, 1 playing
    // Faces of the other seven buttons, by TransportButtonKind.
    std::array<QImage, 8> buttonFaces;
};

// Built on first use; the images live until the program ends.
const Artwork& TheArtwork();

// The faces of the transport buttons, in the order of buttonFaces.
enum class TransportButtonKind : int { Play, Stop, Pause, Rew, FF, Prev, Next, Start, Count };

}  // namespace velmora
