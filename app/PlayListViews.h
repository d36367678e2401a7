#pragma once
// Several mirrors of one play list (the control window's menu and the
// play-list window): each call goes to every one of them, in the order
// they were added. The entry ticked last is kept for a mirror added later.
//
// UI thread only.

#include "playlist/PlayList.h"

#include <algorithm>
#include <vector>

namespace velmora {

class PlayListViews final : public PlayListView {
public:
    void add(PlayListView* view) {
        if (view && std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
    }
    void showFileList(std::span<const PlayListEntry> entries) override {
        ticked_ = 0;
        for (PlayListView* v : views_) v->showFileList(entries);
    }
    void tickFileList(int32_t entry) override {
        ticked_ = entry;
        for (PlayListView* v : views_) v->tickFileList(entry);
    }
    int32_t ticked() const { return ticked_; }
    void tickListMode(int32_t mode) override {
        for (PlayListView* v : views_) v->tickListMode(mode);
    }

private:
    std::vector<PlayListView*> views_;
    int32_t ticked_ = 0;
};

}  // namespace velmora
