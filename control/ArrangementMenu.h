#pragma once
// The "アレンジ" menu of the control window: "なし" (ArrNone), a separator
// and one entry per loaded arrangement (ArrDats), of which at most one
// carries the tick. The menu only shows and reports the choice; the caller
// stores it where the dispatcher reads it and resends the programs.
//
// UI thread only.

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace velmora {

class ArrangementMenu : public QObject {
    Q_OBJECT
public:
    // `select` receives ArrangeSel after a click: 0 none, else 1..count().
    using Select = std::function<void(int32_t arrangeSel)>;

    // Fills `arrangeMenu` with "なし" (ticked), the separator and the first
    // arrangement entry, hidden and without caption until a load fills it.
    ArrangementMenu(QMenu* arrangeMenu, Select select, QObject* parent = nullptr);

    QAction* arrNone() const { return arrNone_; }
    // ArrDats(0 .. count() - 1); the first exists even when none is loaded.
    const std::vector<QAction*>& arrDats() const { return arrDats_; }
    int32_t count() const { return count_; }  // ArrangeCount

    // After a load: one visible entry per name, in order; no tick on them.
    // The entries of the previous load beyond the new ones go away.
    void setArrangements(const std::vector<std::string>& names);
    // Ticks ArrDats(arrangeSel - 1), or ArrNone for 0; nothing is reported.
    void tick(int32_t arrangeSel);
    // The caption of ArrDats(arrangeSel - 1): "" when there is no such entry.
    std::string caption(int32_t arrangeSel) const;

    // The clicks (tests call them): tick, then report.
    void choose(int index);  // Click of ArrDats(index)
    void chooseNone();       // Click of ArrNone

private:
    QAction* makeEntry();

    QMenu* menu_;
    Select select_;
    QAction* arrNone_ = nullptr;
    std::vector<QAction*> arrDats_;
    int32_t count_ = 0;
};

}  // namespace velmora
