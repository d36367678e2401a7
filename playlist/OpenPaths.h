#pragma once
// Opening songs: every way of opening (the open dialog, the folder command,
// drops, the command line, a path handed over by a second start) ends in
// OpenPaths, which checks each path, expands list files, archives and
// folders into their songs, and writes the entries into the play list
// behind the list or over it, by the open mode.
//
// UI thread only (messages are shown; the play request runs at the end).

#include "platform/MessageBox.h"
#include "playlist/PlayListEntry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora {

class PlayList;

// What an opening consults besides the files themselves.
struct OpenSources {
    explicit OpenSources(MessageSink& m) : messages(m) {}
    MessageSink& messages;
    // Whether the Recomposer converter is there; empty: it is not.
    std::function<bool()> converterPresent;
    // The song members of an archive (LZH or ZIP by its name) as entries, in
    // listing order; nothing when its archiver is missing. What it has to
    // say goes to `messages`. Empty: archives add nothing.
    std::function<std::vector<PlayListEntry>(const std::string& archivePath, MessageSink& messages)> listArchive;

    bool ConverterPresent() const { return converterPresent && converterPresent(); }
};

// True when a file is at path and its type can be opened; otherwise the
// reason is shown and false returned.
bool CheckPlayable(const std::string& path, const OpenSources& sources);

// The song files directly in the folder: mid, then rmi, then (only with the
// converter) rcp, g18, g36, r18, r36; within one extension by name, without
// regard to case. Empty
// when there are none or the folder cannot be listed.
std::vector<std::string> ListFolderSongs(const std::string& folder, bool converterPresent);

// What an opening yields, in order: each path unquoted and checked; list
// files, archives and folders expanded. Messages for rejected paths are
// shown. Not limited to the list's capacity.
std::vector<PlayListEntry> CollectEntries(const std::vector<std::string>& paths, const OpenSources& sources);

struct OpenResult {
    int32_t added = 0;    // entries written into the list
    int32_t leftOut = 0;  // beyond the list's capacity
};

// How an opening treats a list that exists.
enum class OpenInto {
    ByOpenMode,  // appended in "リストに追加", a new list in "リストを新規作成"
    Append,      // appended whatever the mode (drops on the play-list window)
};

// Collects the entries and installs them: appended when `into` says so and
// a list exists, else as a new list whose first entry starts. An opening
// that yields nothing changes nothing. Beyond 1000 entries the rest is left
// out, with one message saying how many.
OpenResult OpenPaths(const std::vector<std::string>& paths, PlayList& list, const OpenSources& sources,
                     OpenInto into = OpenInto::ByOpenMode);

// The message for entries left out of a full list.
std::string LeftOutMessage(int32_t leftOut);

}  // namespace velmora
