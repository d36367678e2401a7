#pragma once
// mimeapps.list as its lines, so that one default handler entry can be read,
// set or removed while every other line (comments, other groups, other
// types) stays exactly as it was. Any bytes parse; text that is not UTF-8
// reads with replacement characters.
//
// Any thread (a value type).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>

namespace velmora {

class MimeAppsList {
public:
    static MimeAppsList Parse(const QByteArray& bytes);
    QByteArray bytes() const;

    // The value of `key` in [Default Applications] ("" when it has none).
    QString value(const QString& key) const;
    // Sets the value (the group is added when missing); an empty value
    // removes the entry. Later entries of the same key are dropped.
    void set(const QString& key, const QString& value);

private:
    // [first line of the defaults group's body, end of the group); -1 when there is none.
    std::pair<qsizetype, qsizetype> defaultsGroup() const;
    // The first entry of `key` in the group at or after line `from`; -1 when none.
    qsizetype find(const QString& key, qsizetype from = 0) const;

    QStringList lines_;
    bool endsWithNewline_ = true;
};

}  // namespace velmora
