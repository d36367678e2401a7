#include "app/HandOverFrame.h"

#include <QDataStream>
#include <QIODevice>

namespace velmora {

namespace {
constexpr quint32 kMagic = 0x564C4D31;  // "VLM1"
}  // namespace

QByteArray EncodeHandOver(const HandOverRequest& request) {
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << kMagic << static_cast<quint8>(request.kind) << request.paths;
    }
    QByteArray frame;
    QDataStream(&frame, QIODevice::WriteOnly) << static_cast<quint32>(payload.size());
    return frame + payload;
}

bool DecodeHandOver(const QByteArray& payload, HandOverRequest& request) {
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint8 kind = 0;
    quint32 count = 0;
    in >> magic >> kind >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic) return false;
    if (kind != HandOverRequest::Open && kind != HandOverRequest::Quit) return false;
    // Every path takes at least its 4-byte length: a count beyond what the
    // bytes can hold is refused before anything is reserved for it.
    const qint64 left = payload.size() - in.device()->pos();
    if (static_cast<qint64>(count) > left / 4) return false;
    QStringList paths;
    paths.reserve(static_cast<qsizetype>(count));
    for (quint32 i = 0; i < count; ++i) {
        QString path;
        in >> path;
        if (in.status() != QDataStream::Ok || path.size() > kMaxHandOverPath) return false;
        paths << path;
    }
    if (!in.atEnd()) return false;
    request.kind = static_cast<HandOverRequest::Kind>(kind);
    request.paths = paths;
    return true;
}

}  // namespace velmora
