#pragma once
// CMD_WRD, the control panel's WRD button ("WRD/SherryWRD表示"): it brings
// the WRD window forward (the control window handles its release).
//
// UI thread only.

#include <QWidget>

namespace velmora {

class WrdButton : public QWidget {
    Q_OBJECT
public:
    explicit WrdButton(QWidget* parent);

signals:
    void released(Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool down_ = false;
};

// Where it sits on the panel: under the transport buttons, beside the slider.
inline constexpr int kWrdButtonLeft = 70, kWrdButtonTop = 106, kWrdButtonWidth = 59, kWrdButtonHeight = 15;

}  // namespace velmora
