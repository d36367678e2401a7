#pragma once
// The document page's engine side: the text document that accompanies a
// song (its name less the extension, then "txt", or else "doc") and the web
// addresses in it. An address is "http://" or "https://" and the characters
// after it that an address may hold (RFC 3986: letters, digits,
// "-._~:/?#[]@!$&'()*+,;=" and "%"); it is taken only when the line goes on
// for at least two characters after the scheme. A line may hold several.

#include "playlist/SongSources.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Whether a character may stand in an address (RFC 3986).
bool IsAddressChar(unsigned char c);

// Every web address of one line, in line order.
std::vector<std::string> WebAddressesOf(std::string_view line);

// Only these are ever handed to the desktop's opener.
bool IsOpenableAddress(std::string_view address);

struct SongDocument {
    std::string path;                // DocFileName: the document's full path; empty: no document
    std::string text;                // DocMain: every line ended by CR LF
    std::vector<std::string> urls;   // RelateURL, in document order, duplicates kept
};

// The document's path for a song: base + "txt" when it exists, else base +
// "doc", else empty (base = the song's path less its extension, the dot kept).
std::string DocumentPathFor(const std::string& songPath);

// A document's bytes as the page shows them: lines end at CR LF, a lone CR
// or a LF; text in UTF-8 or CP932. Pure.
SongDocument ReadDocument(std::string_view bytes);

// The document for the song, read; empty when there is none or it cannot be read.
SongDocument FindSongDocument(const std::string& songPath);

// The page itself (the main window's "Document" page).
class DocumentView {
public:
    virtual ~DocumentView() = default;
    virtual void showDocument(const SongDocument& doc) = 0;  // an empty doc empties the page
};

// ShowDocuments at every song start: finds and reads the document and puts
// it on the page. UI thread only.
class DocumentShower final : public DocumentSink {
public:
    explicit DocumentShower(DocumentView* view = nullptr) : view_(view) {}
    void setView(DocumentView* view) { view_ = view; }
    void ShowDocuments(const std::string& documentPath) override;
    const SongDocument& shown() const { return shown_; }

private:
    DocumentView* view_;
    SongDocument shown_;
};

}  // namespace velmora
