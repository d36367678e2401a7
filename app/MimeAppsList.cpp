#include "app/MimeAppsList.h"

#include <algorithm>

namespace velmora {

namespace {
const QString kDefaultsGroup = QStringLiteral("[Default Applications]");
}  // namespace

MimeAppsList MimeAppsList::Parse(const QByteArray& bytes) {
    MimeAppsList m;
    const QString text = QString::fromUtf8(bytes);
    if (text.isEmpty()) return m;
    m.lines_ = text.split(QLatin1Char('\n'));
    m.endsWithNewline_ = text.endsWith(QLatin1Char('\n'));
    if (m.endsWithNewline_) m.lines_.removeLast();
    return m;
}

QByteArray MimeAppsList::bytes() const {
    QString text = lines_.join(QLatin1Char('\n'));
    if (!lines_.isEmpty() && endsWithNewline_) text += QLatin1Char('\n');
    return text.toUtf8();
}

std::pair<qsizetype, qsizetype> MimeAppsList::defaultsGroup() const {
    qsizetype begin = -1;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const QString l = lines_[i].trimmed();
        if (!l.startsWith(QLatin1Char('['))) continue;
        if (begin >= 0) return {begin, i};
        if (l == kDefaultsGroup) begin = i + 1;
    }
    return {begin, begin < 0 ? -1 : lines_.size()};
}

qsizetype MimeAppsList::find(const QString& key, qsizetype from) const {
    const auto [begin, end] = defaultsGroup();
    for (qsizetype i = std::max(begin, from); begin >= 0 && i < end; ++i) {
        const QString& l = lines_[i];
        const qsizetype eq = l.indexOf(QLatin1Char('='));
        if (eq > 0 && l.left(eq).trimmed() == key) return i;
    }
    return -1;
}

QString MimeAppsList::value(const QString& key) const {
    const qsizetype i = find(key);
    if (i < 0) return {};
    const QString& l = lines_[i];
    return l.mid(l.indexOf(QLatin1Char('=')) + 1).trimmed();
}

void MimeAppsList::set(const QString& key, const QString& value) {
    // The first entry of a key counts; later ones of the same key go, so
    // that what is set is what every reader then finds.
    const qsizetype i = find(key);
    for (qsizetype later = find(key, i + 1); i >= 0 && later >= 0; later = find(key, i + 1)) lines_.removeAt(later);
    if (value.isEmpty()) {
        if (i >= 0) lines_.removeAt(i);
        return;
    }
    const QString line = key + QLatin1Char('=') + value;
    if (i >= 0) {
        lines_[i] = line;
        return;
    }
    auto [begin, end] = defaultsGroup();
    if (begin < 0) {
        if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty()) lines_ << QString();
        lines_ << kDefaultsGroup;
        begin = end = lines_.size();
    }
    // After the group's last entry, before the blank lines that part it from the next.
    while (end > begin && lines_[end - 1].trimmed().isEmpty()) --end;
    lines_.insert(end, line);
}

}  // namespace velmora
