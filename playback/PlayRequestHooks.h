#pragma once
// The steps of the play request that other subsystems fill: archive
// extraction, the Recomposer converter, the document page and the WRD script.
// Each default reports "not available", which sends the play request down its
// plain path (an archive entry then yields an empty path, a Recomposer file
// the converter-missing message); the engine tests use the defaults. UI
// thread only, except where noted.

#include "playback/PlayListEntry.h"

#include <cstdint>
#include <string>

namespace velmora {

class ArchiveSource {
public:
    virtual ~ArchiveSource() = default;
    // ExtractEntry: the path of the extracted song, or "" when it cannot be
    // extracted (the extractor shows its own message).
    virtual std::string ExtractEntry(const PlayListEntry& entry) { (void)entry; return {}; }
};

class RecomposerSource {
public:
    virtual ~RecomposerSource() = default;
    virtual bool ConverterPresent() { return false; }
    // ConvertRecomposer: the path of the converted SMF; sets formatText.
    // "" when the song cannot be converted (the converter shows why).
    virtual std::string ConvertRecomposer(const std::string& path, std::string& formatText) {
        (void)formatText;
        return path;
    }
};

class DocumentSink {
public:
    virtual ~DocumentSink() = default;
    virtual void ShowDocuments(const std::string& documentPath) { (void)documentPath; }
};

// The WRD engine's side of the transport. active()/handle() are read by the
// sequencer thread and must be plain atomic reads there.
class WrdLink {
public:
    virtual ~WrdLink() = default;
    virtual void WrdOpenForSong(const std::string& songPath) { (void)songPath; }
    virtual void pause() {}
    virtual void resume() {}
    virtual void stop() {}
    virtual void seek(uint32_t ms) { (void)ms; }
    virtual void clear() {}  // the no-song reset: WrdPath and WrdActive cleared
    virtual bool active() const { return false; }      // WrdActive (any thread)
    virtual bool hasHandle() const { return false; }   // WrdHandle is not 0 (any thread)
};

}  // namespace velmora
