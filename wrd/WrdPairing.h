#pragma once
// After the WRD window was the active one, activating the control window or
// the main window brings both of them in front of it, the chosen one on top.
// Nothing happens while the WRD button itself is bringing the WRD window
// forward, or when no script is open.
//
// UI thread only; watches the two windows it is given.

#include <QObject>

class QWidget;

namespace velmora {

class WrdBinding;

class WrdPairing : public QObject {
    Q_OBJECT
public:
    WrdPairing(QWidget* ctlWnd, QWidget* mainWnd, WrdBinding& binding, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* ctl_;
    QWidget* main_;
    WrdBinding& binding_;
};

}  // namespace velmora
