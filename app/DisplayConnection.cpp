#include "app/DisplayConnection.h"

#include <QByteArray>
#include <QMessageLogContext>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace velmora {

namespace {

struct HeldMessage {
    QtMsgType type;
    QString text;
};

QtMessageHandler gPrevious = nullptr;
std::vector<HeldMessage>* gHeld = nullptr;

void HoldMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
        // Returning would abort: the platform could not be opened.
        std::fprintf(stderr, "%s\n", NoDisplayLine().toLocal8Bit().constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (gHeld) gHeld->push_back({type, text});
}

}  // namespace

QString NoDisplayLine() {
    const QString x11 = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (x11.isEmpty() && wayland.isEmpty())
        return QStringLiteral("velmora: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    QStringList tried;
    if (!x11.isEmpty()) tried << QStringLiteral("DISPLAY=") + x11;
    if (!wayland.isEmpty()) tried << QStringLiteral("WAYLAND_DISPLAY=") + wayland;
    return QStringLiteral("velmora: no display found (%1 does not answer)").arg(tried.join(QStringLiteral(", ")));
}

DisplayConnectionGuard::DisplayConnectionGuard() {
    gHeld = new std::vector<HeldMessage>;
    gPrevious = qInstallMessageHandler(HoldMessage);
}

DisplayConnectionGuard::~DisplayConnectionGuard() {
    qInstallMessageHandler(gPrevious);
    std::vector<HeldMessage>* held = gHeld;
    gHeld = nullptr;
    for (const HeldMessage& m : *held) {
        const QByteArray text = m.text.toLocal8Bit();
        switch (m.type) {
            case QtDebugMsg: qDebug("%s", text.constData()); break;
            case QtInfoMsg: qInfo("%s", text.constData()); break;
            case QtCriticalMsg: qCritical("%s", text.constData()); break;
            default: qWarning("%s", text.constData()); break;
        }
    }
    delete held;
}

}  // namespace velmora
