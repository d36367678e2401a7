#pragma once
// A bar whose width shows a value (VolMeters, NoteOnPic, CPULoadPic): a flat
// coloured widget resized from the left edge. Width 0 shows nothing.
//
// UI thread only.

#include <QWidget>

namespace velmora {

class LevelBar : public QWidget {
    Q_OBJECT
public:
    LevelBar(const QColor& colour, int height, QWidget* parent);
    void setBarWidth(int width);
    int barWidth() const { return width_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor colour_;
    int width_ = 0;
};

}  // namespace velmora
