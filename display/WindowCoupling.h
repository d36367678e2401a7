#pragma once
// The main window follows the control window: minimising the control window
// hides the main window, restoring it shows the main window again, directly
// below the control window when the two were docked.
//
// Docking (WindowsDocked): bringing either window within 20 pixels of the
// docked place (the main window's frame directly below the control
// window's, left edges equal) snaps it there; while docked, the main window
// follows the control window's moves; moving the main window away undocks.
// A double click on the main window's tab row folds it to that row and
// unfolds it again (the title bar's double click is the window manager's).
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

    // From the end of start-up on, moves follow the docking rules;
    // `docked` is the start's WindowsDocked.
    void enableDocking(bool docked);
    bool docked() const { return windowsDocked_; }
    // The two windows are within 20 pixels of the docked place.
    bool near() const;
    // The main window's fold (MainExpanded false while folded to its tab row).
    void setFoldRowHeight(int pixels) { foldRowHeight_ = pixels; }
    bool mainExpanded() const { return mainExpanded_; }
    void toggleFold();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void controlMoved();
    void mainMoved();
    void placeMainDocked();

    QWidget* ctl_;
    QWidget* main_;
    std::function<bool()> docked_;
    bool ctlMinimised_ = false;  // CtlMinimised
    bool ctlClosing_ = false;    // CtlClosing
    bool dockingEnabled_ = false;
    bool windowsDocked_ = false;  // WindowsDocked
    bool mainExpanded_ = true;    // MainExpanded
    int foldRowHeight_ = 0;
    int fullHeight_ = 0;
};

}  // namespace velmora
