// The cost of one full-screen frame of the WRD window at 1920 x 1080: the
// engine's picture fetched into the window's image (dswrdRepaint) and painted
// scaled with its aspect kept, black around it, as the window's paint does.
// Usage: display_wrd_fullscreen [frames, default 300]

#include "wrd/WrdWnd.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    std::vector<uint32_t> enginePicture(640 * 480);
    for (size_t i = 0; i < enginePicture.size(); ++i) enginePicture[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    QImage picture(640, 480, QImage::Format_RGB32);
    for (QImage::Format screenFormat : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage screen(1920, 1080, screenFormat);
        double best = 1e9, sum = 0;
        for (int f = 0; f < frames; ++f) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int y = 0; y < 480; ++y)  // what dswrdRepaint does
                std::memcpy(picture.scanLine(y), &enginePicture[static_cast<size_t>(y) * 640], 640 * 4);
            QPainter p(&screen);
            velmora::PaintWrdPicture(p, screen.rect(), picture);
            p.end();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            best = std::min(best, ms);
            sum += ms;
        }
        std::printf("full-screen frame at 1920 x 1080 (%s target): best %.2f ms, mean %.2f ms over %d frames\n",
                    screenFormat == QImage::Format_RGB32 ? "RGB32" : "ARGB32 premultiplied", best, sum / frames, frames);
    }
    return 0;
}
