#pragma once
// PlayList: the ordered songs the player steps through, the current entry,
// the open mode, and the three navigation operations. Every opening ends in
// RebuildFileList; every song start hands one entry to the play request and
// looks only at whether the song started.
//
// UI thread only. The position (PlayIndex, PlayCount) is the engine's
// PlayPosition, which the sequencer thread moves at the end of a song; the
// entries are read and written only here, on the UI thread.

#include "playlist/PlayListEntry.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace velmora {

class Player;
class PlayRequest;

// The list's mirror in the control window's menu ("ファイルリスト" and
// "オープンモード"). Every method has a do-nothing default.
class PlayListView {
public:
    virtual ~PlayListView() = default;
    // FileList(0..n-1) carry the entries' file names, none ticked; with no
    // entries the single item "なし" stays.
    virtual void showFileList(std::span<const PlayListEntry> entries) { (void)entries; }
    // Entry (1-based) ticked, every other item unticked; 0 unticks all.
    virtual void tickFileList(int32_t entry) { (void)entry; }
    virtual void tickListMode(int32_t mode) { (void)mode; }
};

class PlayList final : public EntryStarter {
public:
    // Attaches itself to the player's OpenSMFProc; every song start goes
    // through `request`. `view` may be null.
    PlayList(Player& player, PlayRequest& request, PlayListView* view = nullptr);
    ~PlayList() override;
    PlayList(const PlayList&) = delete;
    PlayList& operator=(const PlayList&) = delete;

    void setView(PlayListView* view) { view_ = view; }

    int32_t PlayCount() const;
    int32_t PlayIndex() const;
    // Entry k of the table (1..kPlayListCapacity); any other k reads an empty
    // entry. Records above PlayCount are not part of the list.
    const PlayListEntry& Entry(int32_t k) const;
    void SetEntry(int32_t k, PlayListEntry entry);
    // Entries 1..PlayCount.
    std::span<const PlayListEntry> Entries() const;

    // OpenMode: 0 an opening makes a new list, 1 it appends.
    int32_t OpenMode() const { return openMode_; }
    void SetOpenMode(int32_t mode);  // the setting at start-up: ticks the menu
    // True when the next opening appends (OpenMode 1 and a list exists).
    bool OpeningAppends() const { return openMode_ != 0 && PlayCount() != 0; }

    // Entries 1..count are filled; append says they were added behind the
    // list. Rebuilds the menu, starts entry 1 of a new list (PlayIndex is 1
    // afterwards whether or not it started), and sets PlayCount. True when
    // a new list's first song started.
    bool RebuildFileList(int32_t count, bool append);

    // The start the end of a song asked for. An entry that does not start
    // is passed over for the next one, at most once round the list, so one
    // damaged file does not end the list and a list of them does not loop.
    void PlayCurrentEntry() override;
    bool readyToStart() const override;
    void PlayNextEntry();
    void PlayPrevEntry();
    void FileListClick(int index);  // 0-based menu item
    void ListModeClick(int index);

    // Going resident: no list any more (the menu keeps its items).
    void Forget();

    // ---- editing (the play-list window) ----
    // Each keeps the song that plays where it is in the list, so that the
    // next song is the one that follows it now, and tells the view. Refused
    // (false) while a play request runs, and for entries outside 1..PlayCount.
    //
    // Removes the entries (1-based, any order). A removed current entry
    // goes on playing, marked nowhere; the next song is the entry that
    // followed it. Removing every entry leaves no list.
    bool RemoveEntries(std::vector<int32_t> entries);
    // Moves the entries (1-based, kept in their order) to stand before entry
    // `before` of the list as it is now (PlayCount + 1: at the end).
    bool MoveEntries(std::vector<int32_t> entries, int32_t before);

    // A play request of this list is running (it lets window events run):
    // a start asked for meanwhile is dropped, the running one wins. An
    // opening that arrives meanwhile waits (see FileCommands); `onIdle` runs
    // each time a request has ended.
    bool busy() const { return busy_; }
    void setIdleHandler(std::function<void()> onIdle) { onIdle_ = std::move(onIdle); }
    // True while a message box is open: the start the end of a song asks
    // for waits until it has closed.
    void setStartHold(std::function<bool()> hold) { startHold_ = std::move(hold); }

private:
    bool play(int32_t k);
    // Puts the list in the order `order` (the old 1-based indexes, each
    // once; those left out are removed) and moves PlayIndex with its entry.
    void reorder(const std::vector<int32_t>& order);

    Player& player_;
    PlayRequest& request_;
    PlayListView* view_;
    std::vector<PlayListEntry> entries_;
    int32_t openMode_ = 0;
    bool busy_ = false;
    std::function<void()> onIdle_;
    std::function<bool()> startHold_;
    bool currentRemoved_ = false;  // the song that plays is no longer in the list
};

}  // namespace velmora
