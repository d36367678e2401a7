#include "wrd/WrdPairing.h"

#include "wrd/WrdBinding.h"

#include <QEvent>
#include <QWidget>

namespace velmora {

WrdPairing::WrdPairing(QWidget* ctlWnd, QWidget* mainWnd, WrdBinding& binding, QObject* parent)
    : QObject(parent), ctl_(ctlWnd), main_(mainWnd), binding_(binding) {
    ctl_->installEventFilter(this);
    main_->installEventFilter(this);
}

bool WrdPairing::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::WindowActivate || (watched != ctl_ && watched != main_)) return false;
    if (!binding_.hasHandle() || !binding_.active() || binding_.wrdShowing() || !binding_.wrdWindowActive())
        return false;
    // The flag goes first: the activations the two raises cause find it
    // cleared and leave the windows alone.
    binding_.clearWrdWindowActive();
    QWidget* chosen = static_cast<QWidget*>(watched);
    QWidget* other = chosen == ctl_ ? main_ : ctl_;
    if (other->isVisible()) other->raise();
    chosen->raise();
    chosen->activateWindow();
    return false;
}

}  // namespace velmora
