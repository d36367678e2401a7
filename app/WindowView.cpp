#include "app/WindowView.h"

#include <QApplication>
#include <QLabel>

#include "app/CtlWnd.h"
#include "display/ControlPanel.h"
#include "display/MainWnd.h"
#include "playback/Player.h"

namespace velmora {

namespace {

QString Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

void WindowView::attach(Player* player, MainWnd* mainWnd, CtlWnd* ctlWnd, ControlPanel* panel) {
    player_ = player;
    main_ = mainWnd;
    ctl_ = ctlWnd;
    panel_ = panel;
}

void WindowView::setBusyPointer(bool busy) {
    // The override cursor stacks; keep exactly one while busy.
    if (busy == busy_ || !qApp) return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void WindowView::setTitleCaption(std::string_view text) {
    if (panel_) panel_->showTitle(Text(text));
}

void WindowView::setTimeBaseLabel(std::string_view text) {
    if (main_) main_->showTimeBase(Text(text));
}

void WindowView::setBeatLabel(std::string_view text) {
    if (main_) main_->showBeat(Text(text));
}

void WindowView::enablePositionSlider() {
    if (panel_) panel_->enablePositionSlider();
}

void WindowView::setFileNameCaption(std::string_view text) {
    if (panel_) panel_->showFileName(Text(text));
}

void WindowView::setFormatCaption(std::string_view text) {
    if (panel_) panel_->showFormat(Text(text));
}

void WindowView::setPlayPicture(PlayPicture picture) {
    if (panel_) panel_->setPlayPicture(picture);
}

void WindowView::paintTotals(uint32_t lengthSec, uint32_t lengthMs) {
    if (!panel_) return;
    SongTotals totals;
    totals.lengthSec = static_cast<int32_t>(lengthSec);
    // The end position counts in the song's own ticks; after ClearSong there
    // is no song and every total digit shows 0.
    const Song* song = player_ ? player_->song() : nullptr;
    if (song && lengthMs != 0) {
        totals.endTick = static_cast<int32_t>(song->tempo.MsToTick(lengthMs));
        totals.timeBase = song->timeBase;
        totals.quartersPerBar = song->quartersPerBar;
    } else {
        totals.endTick = 0;
        totals.timeBase = song ? song->timeBase : 0;
        totals.quartersPerBar = song ? song->quartersPerBar : 4;
    }
    panel_->PaintTotals(totals);
}

void WindowView::clearModuleMarks() {
    if (panel_) panel_->ClearModuleMarks();
}

void WindowView::paintModuleMarks() {
    if (panel_) panel_->PaintModuleMarks();
}

void WindowView::resetPanelDigits() {
    if (panel_) panel_->ResetPanelDigits();
}

void WindowView::paintWindDigits(uint32_t ms) {
    if (panel_) panel_->PaintWindDigits(ms);
}

void WindowView::setSliderKnob(int32_t leftTwips) {
    if (panel_) panel_->setKnobLeft(leftTwips);
}

void WindowView::setPositionTimers(bool on) {
    if (main_) main_->setPositionTimers(on);
}

void WindowView::checkPort(int32_t port) {
    if (ctl_) ctl_->checkPort(port);
}

void WindowView::requestFullExit() {
    if (fullExit_) fullExit_();
}

}  // namespace velmora
