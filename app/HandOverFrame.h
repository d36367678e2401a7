#pragma once
// What a second start sends to the running copy, as one frame: a 32-bit
// big-endian length, then a QDataStream of a magic number, the kind and the
// paths (each path a length-prefixed string, never joined with blanks).
// The reading side takes any bytes: a frame that is not ours is refused.

#include <QByteArray>
#include <QStringList>

namespace velmora {

struct HandOverRequest {
    enum Kind : quint8 {
        Open = 1,  // open the paths (none: come to the front, or show from resident mode)
        Quit = 2,  // complete exit
    };
    Kind kind = Open;
    QStringList paths;
};

// A payload larger than this is not ours (a thousand long paths fit easily).
inline constexpr quint32 kMaxHandOverPayload = 4u << 20;
// Nor is a path longer than any the system can open: refused with its
// frame, so that no such text reaches the lists or a message box.
inline constexpr qsizetype kMaxHandOverPath = 4095;

// The whole frame: length and payload.
QByteArray EncodeHandOver(const HandOverRequest& request);
// The payload (without its length); false when it is not a request of ours.
bool DecodeHandOver(const QByteArray& payload, HandOverRequest& request);

}  // namespace velmora
