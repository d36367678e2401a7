#include "playlist/PlayList.h"

#include "playback/Player.h"
#include "playlist/PlayRequest.h"

namespace velmora {

PlayList::PlayList(Player& player, PlayRequest& request, PlayListView* view)
    : player_(player), request_(request), view_(view), entries_(kPlayListCapacity + 1) {
    player_.AttachPlayList(this);
}

PlayList::~PlayList() { player_.AttachPlayList(nullptr); }

int32_t PlayList::PlayCount() const { return player_.playPosition().PlayCount(); }
int32_t PlayList::PlayIndex() const { return player_.playPosition().PlayIndex(); }

const PlayListEntry& PlayList::Entry(int32_t k) const {
    static const PlayListEntry none;
    if (k < 1 || k > kPlayListCapacity) return none;
    return entries_[static_cast<size_t>(k)];
}

void PlayList::SetEntry(int32_t k, PlayListEntry entry) {
    if (k < 1 || k > kPlayListCapacity) return;
    entries_[static_cast<size_t>(k)] = std::move(entry);
}

std::span<const PlayListEntry> PlayList::Entries() const {
    return std::span<const PlayListEntry>(entries_).subspan(1, static_cast<size_t>(PlayCount()));
}

void PlayList::SetOpenMode(int32_t mode) {
    openMode_ = mode == 1 ? 1 : 0;
    if (view_) view_->tickListMode(openMode_);
}

bool PlayList::play(int32_t k) {
    // A copy: the request lets window events run, and an opening served
    // meanwhile may write the table.
    const PlayListEntry entry = Entry(k);
    busy_ = true;
    const bool started = request_.PlayEntry(entry) == PlayOutcome::Started;
    busy_ = false;
    if (started) currentRemoved_ = false;
    if (onIdle_) onIdle_();
    return started;
}

bool PlayList::RebuildFileList(int32_t count, bool append) {
    if (count < 1) return false;
    if (count > kPlayListCapacity) count = kPlayListCapacity;
    if (view_) view_->showFileList(std::span<const PlayListEntry>(entries_).subspan(1, static_cast<size_t>(count)));
    if (append) {
        player_.SetPlayCount(count);
        if (view_) view_->tickFileList(currentRemoved_ ? 0 : PlayIndex());
        return false;
    }
    // The new size holds from the start of its first song, so the end of
    // that song already steps through the new list. When entry 1 fails to
    // start, it is still the current one: Next and Previous go on from it.
    player_.SetPlayCount(count);
    player_.SetPlayIndex(1);
    if (!play(1)) return false;
    player_.SetPlayIndex(1);
    if (view_) view_->tickFileList(1);
    return true;
}

bool PlayList::readyToStart() const { return !busy_ && !(startHold_ && startHold_()); }

void PlayList::PlayCurrentEntry() {
    if (busy_) return;
    if (view_) view_->tickFileList(0);
    const int32_t count = PlayCount();
    int32_t index = PlayIndex();
    if (index < 1 || index > count) return;
    for (int32_t tried = 1;; ++tried) {
        if (play(index)) {
            if (view_) view_->tickFileList(index);
            return;
        }
        // Nothing more once the program has stopped (an exit, going
        // resident) or the list changed meanwhile, and nothing can play
        // without a port: every further entry would only say so again.
        if (tried >= count || player_.stoppedAndClosed() || !player_.PortOpen() || PlayCount() != count ||
            PlayIndex() != index)
            return;
        index = index >= count ? 1 : index + 1;
        player_.SetPlayIndex(index);
    }
}

// The index is stored once the request has returned: a song that ends while
// the next one loads moves the index too, and the entry asked for must win.
// It keeps its new value whether or not the song started.
void PlayList::PlayNextEntry() {
    const int32_t count = PlayCount();
    if (busy_ || count <= 1) return;
    const int32_t index = PlayIndex();
    const int32_t next = index >= count || index < 1 ? 1 : index + 1;
    const bool started = play(next);
    player_.SetPlayIndex(next);
    if (started && view_) view_->tickFileList(next);
}

void PlayList::PlayPrevEntry() {
    const int32_t count = PlayCount();
    if (busy_ || count <= 1) return;
    const int32_t index = PlayIndex();
    const int32_t prev = index <= 1 || index > count ? count : index - 1;
    const bool started = play(prev);
    player_.SetPlayIndex(prev);
    if (started && view_) view_->tickFileList(prev);
}

void PlayList::FileListClick(int index) {
    const int32_t k = index + 1;
    // "なし" (no list yet) and the current song do nothing.
    if (busy_ || k < 1 || k > PlayCount() || (k == PlayIndex() && !currentRemoved_)) return;
    if (!play(k)) return;
    player_.SetPlayIndex(k);
    if (view_) view_->tickFileList(k);
}

void PlayList::ListModeClick(int index) { SetOpenMode(index); }

void PlayList::Forget() { player_.SetPlayCount(0); }

bool PlayList::RemoveEntries(std::vector<int32_t> entries) {
    const int32_t count = PlayCount();
    if (busy_ || entries.empty()) return false;
    std::vector<bool> removed(static_cast<size_t>(count) + 1, false);
    for (int32_t k : entries) {
        if (k < 1 || k > count) return false;
        removed[static_cast<size_t>(k)] = true;
    }
    std::vector<int32_t> order;
    for (int32_t k = 1; k <= count; ++k)
        if (!removed[static_cast<size_t>(k)]) order.push_back(k);
    reorder(order);
    return true;
}

bool PlayList::MoveEntries(std::vector<int32_t> entries, int32_t before) {
    const int32_t count = PlayCount();
    if (busy_ || entries.empty() || before < 1 || before > count + 1) return false;
    std::vector<bool> moving(static_cast<size_t>(count) + 1, false);
    for (int32_t k : entries) {
        if (k < 1 || k > count || moving[static_cast<size_t>(k)]) return false;
        moving[static_cast<size_t>(k)] = true;
    }
    std::vector<int32_t> order;
    for (int32_t k = 1; k <= count + 1; ++k) {
        if (k == before) order.insert(order.end(), entries.begin(), entries.end());
        if (k <= count && !moving[static_cast<size_t>(k)]) order.push_back(k);
    }
    reorder(order);
    return true;
}

void PlayList::reorder(const std::vector<int32_t>& order) {
    const int32_t count = PlayCount();
    const auto newCount = static_cast<int32_t>(order.size());
    // Where each old entry went (0: removed), and for a removed one the new
    // place of the last entry before it that stayed.
    std::vector<int32_t> placed(static_cast<size_t>(count) + 1, 0);
    for (int32_t n = 0; n < newCount; ++n) placed[static_cast<size_t>(order[static_cast<size_t>(n)])] = n + 1;
    std::vector<int32_t> before(static_cast<size_t>(count) + 1, 0);
    for (int32_t k = 1, kept = 0; k <= count; ++k) {
        if (placed[static_cast<size_t>(k)] != 0) ++kept;
        before[static_cast<size_t>(k)] = kept;
    }
    std::vector<PlayListEntry> moved;
    moved.reserve(order.size());
    for (int32_t k : order) moved.push_back(std::move(entries_[static_cast<size_t>(k)]));
    for (int32_t n = 0; n < newCount; ++n) entries_[static_cast<size_t>(n + 1)] = std::move(moved[static_cast<size_t>(n)]);

    // The sequencer thread moves PlayIndex at the end of a song: an index it
    // stored meanwhile is one of the old list, and is mapped the same way.
    bool gone = false;
    player_.MapPlayIndex([&](int32_t index) {
        gone = index >= 1 && index <= count && placed[static_cast<size_t>(index)] == 0;
        return index < 1 || index > count ? index
               : gone                     ? before[static_cast<size_t>(index)]
                                          : placed[static_cast<size_t>(index)];
    });
    player_.SetPlayCount(newCount);
    if (gone) currentRemoved_ = true;
    if (view_) {
        view_->showFileList(Entries());
        view_->tickFileList(currentRemoved_ || newCount == 0 ? 0 : PlayIndex());
    }
}

}  // namespace velmora
