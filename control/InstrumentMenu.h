#pragma once
// The instrument pop-up of the channel strips: "GM規格" with a header that
// names the channel and the 128 General MIDI programs in sixteen families.
// Choosing one sends a program change for that channel through the
// dispatcher at once; the song's next program change replaces it.
//
// UI thread only.

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "control/InstrumentName.h"

class QAction;
class QMenu;
class QPoint;

namespace velmora {

// The one path of a program change to the port: the engine's dispatcher,
// which records the program and applies the arrangement's map (never on
// channel 10). Called on the UI thread.
using DispatchFn = std::function<void(uint8_t status, uint8_t data1, uint8_t data2)>;

class MenuObj : public QObject {
    Q_OBJECT
public:
    explicit MenuObj(DispatchFn dispatch, QObject* parent = nullptr);
    ~MenuObj() override;

    QMenu* gmMenu() const { return gmMenu_; }         // GMMenu
    QAction* trackNum() const { return trackNum_; }   // TrackNum, the header
    QMenu* family(int f) const { return families_[static_cast<size_t>(f)]; }
    // Item i of family f, or null before BuildInstrumentMenu created it.
    QAction* item(int f, int i) const;

    // Sets the header for strip `index` (0..15) and shows the menu at the
    // pointer without waiting for the choice.
    void popupFor(int index, const QPoint& globalPos);

    // Sets the header to "Track<n> 演奏楽器変更" for channel n = index + 1.
    void setTrackCaption(int index);

    // Click of item i of family f: reads the channel back from the header
    // and dispatches 0xC0 + channel - 1, first program of f + i, 0.
    void chooseInstrument(int f, int i);

private:
    friend void BuildInstrumentMenu(MenuObj& menu);

    DispatchFn dispatch_;
    QMenu* gmMenu_;
    QAction* trackNum_;
    std::array<QMenu*, kInstrumentFamilies> families_{};
    std::array<std::vector<QAction*>, kInstrumentFamilies> items_{};
};

// Creates items 1..7 of every family next to the item 0 that each family
// starts with and gives all 128 their captions; program 47 is marked as
// percussion ("48:Timpani(パーカッション)"). Once at start-up; calling it
// again only rewrites the captions.
void BuildInstrumentMenu(MenuObj& menu);

// The channel named in a header caption: the leading decimal number from the
// sixth character on ("Track12 演奏楽器変更" gives 12); 0 when there is none.
int ChannelFromTrackCaption(const QString& caption);

}  // namespace velmora
