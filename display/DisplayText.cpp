#include "display/DisplayText.h"

#include <QStringDecoder>

namespace velmora {

QString DecodeDisplayText(std::string_view bytes) {
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (!utf8.hasError()) return text;
    QStringDecoder sjis("Shift_JIS", QStringDecoder::Flag::Stateless);
    if (sjis.isValid()) return sjis.decode(view);
    return QString::fromLatin1(view);
}

}  // namespace velmora
