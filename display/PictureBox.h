#pragma once
// A picture that keeps what is drawn on it: the widget owns a QImage, the
// painters draw into it and the widget repaints the touched rectangle from it.
// "Clearing" a picture puts its own image back.
//
// UI thread only.

#include <QImage>
#include <QWidget>

namespace velmora {

class PictureBox : public QWidget {
    Q_OBJECT
public:
    PictureBox(const QImage& ownImage, QWidget* parent);

    QImage& image() { return image_; }
    const QImage& image() const { return image_; }
    const QImage& ownImage() const { return own_; }

    // Repaint a rectangle that a painter changed in image().
    void touched(const QRect& r) { update(r); }
    // Fill a rectangle of the kept image (clipped to it) and schedule its repaint.
    void fill(const QRect& r, const QColor& c);
    // Copy a part of another image to (x, y) of the kept image.
    void copyFrom(int x, int y, const QImage& source, const QRect& sourceRect);
    // Put the picture's own image back over the whole picture.
    void clear();
    // Change the picture's own image (and what it shows).
    void setOwnImage(const QImage& img);

signals:
    void pressed(Qt::MouseButton button, QPoint pos);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    QImage own_;
    QImage image_;
};

}  // namespace velmora
