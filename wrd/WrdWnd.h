#pragma once
// WRDWnd, "Velmora - WRD Window": the 640 x 480 picture of the song's WRD
// script. It keeps its drawing (a stored picture the engine paints into on
// every paint), holds the 50 ms timer WRDProc, hides instead of closing, and
// goes full screen on a double click: the picture scaled to the screen with
// its aspect kept, black around it; a second double click or Esc returns.
//
// UI thread only.

#include "wrd/WrdBinding.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QTimer;

namespace velmora {

// Paints `picture` into `area` as large as it fits with its aspect kept,
// centred, the rest black.
void PaintWrdPicture(QPainter& p, const QRect& area, const QImage& picture);

class WrdWnd : public QWidget, public WrdWindowView {
    Q_OBJECT
public:
    explicit WrdWnd(WrdBinding& binding, QWidget* parent = nullptr);
    ~WrdWnd() override;

    QTimer* WRDProc = nullptr;
    const QImage& picture() const { return picture_; }

    bool wrdFullScreen() const { return wrdFullScreen_ == -1; }  // WrdFullScreen
    void EnterFullScreen();
    void LeaveFullScreen();
    // While it answers true (the program is exiting), closing really closes.
    void setDisplayHalt(std::function<bool()> displayHalt) { displayHalt_ = std::move(displayHalt); }

    // WrdWindowView
    void* wrdWindowHandle() override { return this; }
    void showWrdWindow() override;
    void hideWrdWindow() override { hide(); }
    void bringWrdWindowToFront() override;
    void setWrdProc(bool enabled) override;
    bool wrdProcEnabled() const override;
    void repaintWrdWindow() override { update(); }
    void pumpEvents() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    WrdBinding& binding_;
    QImage picture_;
    int16_t wrdFullScreen_ = 0;
    std::function<bool()> displayHalt_;
};

}  // namespace velmora
