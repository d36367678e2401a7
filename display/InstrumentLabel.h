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

    // Shows `name`, narrowing the type just enough when the name is wider
    // than the strip ("88:Lead 8 (bass + lead)"), so it is never cut off.
    void setInstrumentName(const QString& name);

signals:
    void rightPressed(int index, QPoint globalPos);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    int index_;
};

}  // namespace velmora
