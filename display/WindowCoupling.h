#pragma once
// The main window follows the control window: minimising the control window
// hides the main window, restoring it shows the main window again, directly
// below the control window when the two were docked.
//
// UI thread only; install on the control window.

#include <QObject>

#include <functional>

class QWidget;

namespace velmora {

class WindowCoupling : public QObject {
    Q_OBJECT
public:
    WindowCoupling(QWidget* ctlWnd, QWidget* mainWnd, std::function<bool()> windowsDocked);

    // CtlClosing: once the final exit has begun the main window stays hidden.
    void setClosing(bool closing) { ctlClosing_ = closing; }
    bool ctlMinimised() const { return ctlMinimised_; }

    // The Resize of the control window, after its state changed.
    void ControlWindowStateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* ctl_;
    QWidget* main_;
    std::function<bool()> docked_;
    bool ctlMinimised_ = false;  // CtlMinimised
    bool ctlClosing_ = false;    // CtlClosing
};

}  // namespace velmora
