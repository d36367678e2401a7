#pragma once
// InstLabels: the instrument name of a channel strip. A right press opens the
// instrument pop-up, so the label reports it with the pointer's global place.
//
// UI thread only.

#include <QLabel>

namespace velmora {

class InstrumentLabel : public QLabel {
    Q_OBJECT
public:
    InstrumentLabel(int index, QWidget* parent);

signals:
    void rightPressed(int index, QPoint globalPos);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    int index_;
};

}  // namespace velmora
