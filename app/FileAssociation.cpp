#include "app/FileAssociation.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include "app/DesktopFiles.h"
#include "app/MimeAppsList.h"
#include "app/ProgramIcon.h"

namespace velmora {

const std::array<FileType, kFileTypeCount> kFileTypes = {{
    {".mid", "audio/midi", "Standard MIDI File"},
    {".rmi", "audio/x-velmora-rmi", "RIFF MIDI File"},
    {".rcp", "audio/x-velmora-rcp", "Recomposer Song"},
    {".r18", "audio/x-velmora-r18", "Recomposer Song (R18)"},
    {".r36", "audio/x-velmora-r36", "Recomposer Song (R36)"},
    {".g18", "audio/x-velmora-g18", "Recomposer Song (G18)"},
    {".g36", "audio/x-velmora-g36", "Recomposer Song (G36)"},
    {".mlt", "audio/x-velmora-mlt", "Velmora Play List"},
}};

namespace {

QString EnvFolder(const char* name, const QString& fallbackBelowHome) {
    const QString value = qEnvironmentVariable(name);
    // The base directory rules ignore a relative path.
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return value;
    return QDir::homePath() + QLatin1Char('/') + fallbackBelowHome;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Writes `bytes` when the file does not already hold exactly them. True when written.
bool WriteIfChanged(const QString& path, const QByteArray& bytes) {
    if (QFileInfo::exists(path) && ReadAll(path) == bytes) return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(bytes);
    return f.commit();
}

void RunUpdateMimeDatabase(const QString& mimeFolder) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (tool.isEmpty()) return;
    QProcess::startDetached(tool, {mimeFolder});
}

// The entry and the definitions are the files that are installed
// (data/velmora.desktop.in, data/velmora-mime.xml), built into the program.
QByteArray DesktopEntry(const QString& executable) {
    QString text = QString::fromUtf8(kDesktopEntryTemplate);
    text.replace(QStringLiteral("@VELMORA_EXEC@"), DesktopExecLine(executable));
    return text.toUtf8();
}

QByteArray MimePackage() { return QByteArray(kMimePackage); }

// The first desktop entry of a default handler list.
QString FirstHandler(const QString& value) { return value.section(QLatin1Char(';'), 0, 0).trimmed(); }

bool IsOurs(const QString& value) { return FirstHandler(value) == QLatin1String(kDesktopId); }

}  // namespace

AssociationPlace AssociationPlace::FromEnvironment() {
    AssociationPlace p;
    p.dataHome = EnvFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
    p.configHome = EnvFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
    for (const QString& d : qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d)) p.dataDirs << d;
    if (p.dataDirs.isEmpty()) p.dataDirs = QStringList{QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    p.refreshMimeCache = RunUpdateMimeDatabase;
    return p;
}

QString AssociationPlace::desktopEntryPath() const {
    return dataHome + QStringLiteral("/applications/") + QLatin1String(kDesktopId);
}
QString AssociationPlace::mimePackagePath() const { return dataHome + QStringLiteral("/mime/packages/velmora.xml"); }
QString AssociationPlace::iconPath() const {
    return dataHome + QStringLiteral("/icons/hicolor/scalable/apps/velmora.svg");
}
QString AssociationPlace::mimeAppsPath() const { return configHome + QStringLiteral("/mimeapps.list"); }

QString DesktopExecLine(const QString& executable) {
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool needsQuotes =
        std::any_of(executable.begin(), executable.end(), [](QChar c) { return kReserved.contains(c); });
    if (!needsQuotes) {
        QString plain = executable;
        plain.replace(QLatin1Char('%'), QStringLiteral("%%"));
        return plain + QStringLiteral(" %F");
    }
    // Inside the quotes ", `, $ and \ take a backslash; the entry's own
    // string rules then double every backslash, and % is written %%.
    QString quoted;
    for (const QChar c : executable) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\\'))
            quoted += QStringLiteral("\\\\\\");
        if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QStringLiteral("\" %F");
}

QString InstalledDesktopEntry(const AssociationPlace& place) {
    for (const QString& d : place.dataDirs) {
        const QString path = d + QStringLiteral("/applications/") + QLatin1String(kDesktopId);
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

void WriteDesktopEntry(const AssociationPlace& place, const QString& executable) {
    WriteIfChanged(place.desktopEntryPath(), DesktopEntry(executable));
}

void RegisterFileClass(const AssociationPlace& place, const QString& executable) {
    if (InstalledDesktopEntry(place).isEmpty()) WriteDesktopEntry(place, executable);
    WriteIfChanged(place.iconPath(), ProgramIconSvg());
    if (WriteIfChanged(place.mimePackagePath(), MimePackage()) && place.refreshMimeCache)
        place.refreshMimeCache(place.dataHome + QStringLiteral("/mime"));
}

QString GetClassValue(const AssociationPlace& place, const QString& mimeType) {
    return MimeAppsList::Parse(ReadAll(place.mimeAppsPath())).value(mimeType);
}

AssocState ReadAssociations(const AssociationPlace& place) {
    const MimeAppsList apps = MimeAppsList::Parse(ReadAll(place.mimeAppsPath()));
    AssocState state{};
    for (int i = 0; i < kFileTypeCount; ++i)
        state[static_cast<size_t>(i)] = IsOurs(apps.value(QString::fromLatin1(kFileTypes[static_cast<size_t>(i)].mimeType)));
    return state;
}

bool ApplyAssociations(const AssociationPlace& place, const AssocState& selected, PrevFileTypes& previous) {
    MimeAppsList apps = MimeAppsList::Parse(ReadAll(place.mimeAppsPath()));
    bool changed = false;
    for (size_t i = 0; i < kFileTypes.size(); ++i) {
        const QString key = QString::fromLatin1(kFileTypes[i].mimeType);
        const QString current = apps.value(key);
        if (selected[i] && !IsOurs(current)) {
            previous[i] = current;
            apps.set(key, QLatin1String(kDesktopId) + QLatin1Char(';'));
            changed = true;
        } else if (!selected[i] && IsOurs(current)) {
            // "None" (or nothing) recorded: the type had no default handler
            // of its own, so it gets none again rather than a made-up one.
            const QString back = previous[i] == QLatin1String(kNoPreviousHandler) ? QString() : previous[i];
            apps.set(key, back);
            changed = true;
        }
    }
    if (!changed) return false;
    // mkpath: a first run may have no configuration folder yet.
    QDir().mkpath(place.configHome);
    QSaveFile f(place.mimeAppsPath());
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(apps.bytes());
    return f.commit();
}

}  // namespace velmora
