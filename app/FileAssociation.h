#pragma once
// The program as the desktop's handler of its eight file types, the
// freedesktop way:
//   - the program's own desktop entry `velmora.desktop` (description, icon,
//     the command with %F and the action "演奏開始(&P)") in
//     $XDG_DATA_HOME/applications. A start writes it, naming the executable
//     that runs now, only while no installed entry of ours exists (in
//     $XDG_DATA_DIRS): a copy run from a build tree then leaves the user's
//     entry alone. Taking or releasing a type writes it in any case;
//   - MIME definitions for the eight types in $XDG_DATA_HOME/mime/packages
//     (the standard audio/midi for .mid, types of our own for the rest);
//   - the defaults of $XDG_CONFIG_HOME/mimeapps.list: a type belongs to the
//     program when its default handler is velmora.desktop. Taking a type
//     remembers the handler it had; releasing it puts that handler back.
// Nothing outside these user folders is touched. Failures are not reported:
// a file that cannot be read counts as empty, one that cannot be written
// stays as it was.
//
// UI thread only.

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace velmora {

inline constexpr int kFileTypeCount = 8;
inline constexpr const char* kDesktopId = "velmora.desktop";
// The value PrevFileTypes holds for a type whose earlier handler was never recorded.
inline constexpr const char* kNoPreviousHandler = "None";

struct FileType {
    const char* extension;  // ".mid"
    const char* mimeType;   // "audio/midi"
    const char* comment;    // the type's description in the MIME definitions
};
// In the order of the settings dialog's list and of Executable1..8.
extern const std::array<FileType, kFileTypeCount> kFileTypes;

// The user folders the entries are written to, and how the desktop's MIME
// cache is refreshed after the definitions changed.
struct AssociationPlace {
    QString dataHome;    // $XDG_DATA_HOME, default ~/.local/share
    QString configHome;  // $XDG_CONFIG_HOME, default ~/.config
    // $XDG_DATA_DIRS, default /usr/local/share and /usr/share: where an
    // installed desktop entry lies.
    QStringList dataDirs;
    // Called with the MIME folder after its definitions changed. The
    // default runs update-mime-database in the background when it exists.
    std::function<void(const QString& mimeFolder)> refreshMimeCache;

    static AssociationPlace FromEnvironment();
    QString desktopEntryPath() const;
    QString mimePackagePath() const;
    QString iconPath() const;
    QString mimeAppsPath() const;
};

// AssocState: true where type i is the program's.
using AssocState = std::array<bool, kFileTypeCount>;
// PrevFileTypes(1..8) at index 0..7: the handler a type had before the
// program took it ("None" when never recorded).
using PrevFileTypes = std::array<QString, kFileTypeCount>;

// At start-up: writes the desktop entry (naming `executable`) unless an
// installed one exists, the MIME definitions and the icon, each only when
// its text differs from what is there.
void RegisterFileClass(const AssociationPlace& place, const QString& executable);

// The user's desktop entry naming `executable`, written when its text differs.
void WriteDesktopEntry(const AssociationPlace& place, const QString& executable);

// The installed desktop entry of ours in the first of the data folders that
// has one; "" when none has.
QString InstalledDesktopEntry(const AssociationPlace& place);

// The default handler entry of a MIME type in mimeapps.list ("" when none).
QString GetClassValue(const AssociationPlace& place, const QString& mimeType);

AssocState ReadAssociations(const AssociationPlace& place);

// Takes the selected types that are not the program's (remembering their
// handlers in `previous`) and gives back the unselected types that are.
// mimeapps.list is written once, and only when something changed; true then.
bool ApplyAssociations(const AssociationPlace& place, const AssocState& selected, PrevFileTypes& previous);

// The desktop entry's Exec value for `executable`, then %F: the path as it
// stands, or quoted as the desktop entry format wants it where it holds a
// character the format reserves. Unquoted is the form every resolver reads
// (some take a quoted program for no program at all).
QString DesktopExecLine(const QString& executable);

}  // namespace velmora
