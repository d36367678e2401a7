// The play request: one play-list entry in, a playing song out. UI thread
// only. Nothing of the old song is touched until the new song has been read;
// from the port reset on, the old song is gone.

#include "playback/Player.h"

#include "song/FileType.h"
#include "song/LoadSong.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace velmora {

namespace {

const std::string kNoTimer = "フェイタル・エラー\nマルチメディアタイマーが作成できません。終了します";

std::string Trimmed(std::string s) {
    const auto blank = [](unsigned char ch) { return std::isspace(ch) != 0; };
    while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t i = 0;
    while (i < s.size() && blank(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

}  // namespace

bool Player::prepareOutput() {
    stopTimer();
    // A start the old song's end asked for is void: this request starts the song.
    Store(panel_.startNextRequest, 0);
    if (PortOpen()) {
        ResetOutput();
        return true;
    }
    if (OpenPort(midiOutPort_) != 0) {
        // The cause (the SoundFont, the audio driver) goes with the message;
        // the old song is stopped and gone with the port, so the captions
        // ("Loading ....") go back to the no-song state.
        const std::string cause = deps_.midiOut.lastError();
        deps_.messages.showError(cause.empty() ? std::string(msg::kNoDevice) : std::string(msg::kNoDevice) + "\n" + cause);
        ClearSong();
        return false;
    }
    return true;
}

int16_t Player::installSong(std::unique_ptr<Song> song, std::string formatText, std::string playPath,
                            std::string fileName, std::string sourcePath, std::string documentPath) {
    shutDown_ = false;  // a song plays again (a resident program's next request)
    Store(live_.soloPart, -1);
    // Mutes do not survive a change of song.
    for (int c = 1; c <= kChannels; ++c) Store(channels_.partEnabled[c], int16_t{-1});

    song_ = std::move(song);
    // The reader leaves the channel tables alone; the meter starts from 100.
    for (int c = 1; c <= kChannels; ++c) Store(channels_.volumeRaw[c], 100);
    state_.nextEvent.assign(std::max<size_t>(1, song_->tracks.size()), 0);
    size_t longest = 0;
    for (const Body& b : song_->bodies) longest = std::max<size_t>(longest, b.length);
    sysexImage_.assign(longest + 1, 0);

    if (deps_.documents) deps_.documents->ShowDocuments(documentPath);
    ResendPrograms();  // the selected arrangement acts from the first note

    Store(state_.stopped, int16_t{0});
    state_.songTitle = song_->title;
    state_.playPath = std::move(playPath);
    state_.currentFile = std::move(fileName);
    state_.songSourcePath = std::move(sourcePath);
    state_.songLengthSec = song_->lengthSec;
    state_.songFormatText = formatText;
    Store(panel_.elapsedSec, 0);
    Store(panel_.songTick, 0);

    // The script lies beside the song file as the user has it, before any
    // unwrapping or conversion.
    if (deps_.wrd) deps_.wrd->WrdOpenForSong(state_.songSourcePath);

    for (auto& mark : panel_.soundModuleMarks) Store(mark, int16_t{0});
    panel_.midiName.set("");
    deps_.view.clearModuleMarks();
    // Written before the timer starts: the tick may write the info line too.
    panel_.infoText.set(state_.songFormatText);

    if (!startTimer()) {
        deps_.messages.showError(kNoTimer);
        deps_.view.requestFullExit();
        return -1;
    }
    deps_.view.setPlayPicture(PlayPicture::Playing);
    deps_.view.setTitleCaption(state_.songTitle);
    deps_.view.setFileNameCaption(state_.currentFile);
    deps_.view.setFormatCaption(formatText);
    deps_.view.paintTotals(state_.songLengthSec, song_->songLengthMs);
    return -1;
}

int16_t Player::PlayEntry(const PlayListEntry& entry) {
    std::string path;
    if (!entry.archive.empty()) {
        path = deps_.archive ? Trimmed(deps_.archive->ExtractEntry(entry)) : std::string();
    } else if (entry.folder.empty() || entry.folder.back() == '/') {
        path = entry.folder + entry.fileName;
    } else {
        path = entry.folder + "/" + entry.fileName;
    }
    const std::string documentPath = path;

    if (path.empty()) {
        if (Load(state_.residentHidden) == -1) ClearSong();
        return 0;
    }
    const size_t slash = path.find_last_of('/');
    std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string sourcePath = path;

    const FileType type = FileTypeAt(path);
    if (!IsSongType(type)) {
        deps_.messages.showError(std::string(msg::kUnsupported));
        return 0;
    }
    if (type == FileType::Recomposer && (deps_.recomposer == nullptr || !deps_.recomposer->ConverterPresent())) {
        deps_.messages.showError(std::string(msg::kNoConverter));
        return 0;
    }
    // Refused before anything is read, so the old song keeps playing: a
    // missing file, and a folder, FIFO or device under a song's name.
    const auto refused = [this, &fileName](const std::string& p) {
        switch (PathKindOf(p)) {
            case PathKind::RegularFile: return false;
            case PathKind::Missing: deps_.messages.showError(NamingTheFile(fileName, msg::kNoFile)); return true;
            default: deps_.messages.showError(NamingTheFile(fileName, msg::kNotReadable)); return true;
        }
    };
    if (refused(path)) return 0;
    std::string formatText;
    if (type == FileType::Rmi) {
        path = deps_.loader.UnwrapRmi(path, formatText);
    } else if (type == FileType::Recomposer) {
        path = deps_.recomposer->ConvertRecomposer(path, formatText);
        if (path.empty()) return 0;  // the converter has said why; the old song keeps playing
    } else {
        formatText = "SMF Format ";
    }
    if (path.empty()) return 0;  // the unwrapper or the converter has said why
    if (path != sourcePath && refused(path)) return 0;

    // The new song is read into a model of its own before the old one is
    // touched, so a file the reader refuses leaves the old song playing, as
    // a missing file does. The tick meanwhile reads only the old model.
    std::unique_ptr<Song> song = deps_.loader.LoadSong(path, fileName, formatText, deps_.view);
    if (!song) {
        // The reader has said why.
        const bool oldSongGoesOn = song_ && (deps_.timer.running() || Load(state_.stopped) == -1);
        if (oldSongGoesOn)
            deps_.view.setTitleCaption(state_.songTitle);  // over the reader's "Loading ...."
        else
            ClearSong();  // the old song had ended (or there was none): nothing to keep
        return 0;
    }
    if (!prepareOutput()) return 0;
    return installSong(std::move(song), std::move(formatText), path, std::move(fileName), sourcePath, documentPath);
}

void Player::StartLoadedSong(std::unique_ptr<Song> song, std::string formatText) {
    if (!prepareOutput()) return;
    if (!song) song = std::make_unique<Song>();
    installSong(std::move(song), std::move(formatText), "memory", "memory", "memory", "");
}

void Player::ClearSong() {
    // The song model goes away: the tick must not be running on it.
    stopTimer();
    ResetOutput();
    state_.playPath.clear();
    state_.currentFile.clear();
    state_.songFormatText.clear();
    state_.songSourcePath.clear();
    state_.songTitle.clear();
    if (deps_.wrd) deps_.wrd->clear();
    Store(panel_.songTick, 0);
    state_.songLengthSec = 0;
    Store(panel_.elapsedSec, 0);
    song_.reset();
    Store(state_.songStarted, int16_t{0});
    Store(state_.stopped, int16_t{0});
    deps_.view.setTitleCaption("");
    deps_.view.setFileNameCaption("");
    deps_.view.setFormatCaption("");
    deps_.view.paintTotals(0, 0);
}

}  // namespace velmora
