#pragma once
// The files one song start makes in the work folder: a folder of its own
// ("Play-XXXXXX") for what it takes out of an archive, so that members of
// the same name never meet, and the converted copy of an RMI or Recomposer
// song. The files of the song that plays stay while it plays; when the next
// song has started they go, those of a start that failed go at once, and
// all go when the play request ends. Only what a start made is removed, and
// only through the folder's own descriptor: never a link's target, a
// sub-folder or another user's file. UI thread only.

#include "platform/WorkDir.h"

#include <optional>
#include <string>

namespace velmora {

class PlayFiles {
public:
    PlayFiles() = default;
    ~PlayFiles() { RemoveAll(); }
    PlayFiles(const PlayFiles&) = delete;
    PlayFiles& operator=(const PlayFiles&) = delete;

    // A new private folder in the work folder for this start's archive
    // members; "" when none can be made.
    std::string NewExtractionFolder();
    // A file that the start's conversion wrote into the work folder.
    void NoteConverted(const std::string& path);
    // The start's song plays: the files of the song before it go.
    void Started();
    // The start failed: its own files go, the playing song's stay.
    void Failed();
    void RemoveAll();

private:
    struct Set {
        std::string folder;     // the extraction folder, "" none
        std::optional<OwnedFolder> held;  // held while in use, so no other copy takes it for a leftover
        std::string converted;  // the converted copy, "" none
    };
    // Removes what `doomed` holds and `keep` does not, and empties `doomed`.
    static void Remove(Set& doomed, const Set& keep);

    Set playing_, pending_;
};

// At start-up: removes extraction folders a killed run left behind in the
// work folder (those no running copy holds).
void RemovePlayLeftovers();

}  // namespace velmora
