/*
 * A column change notifies its collection, which refreshes the list view's peer. FillPeerState
 * then copies each column's caption and width into the peer state, in order.
 */
#include "platform/forms/ttnt_list_view.h"

#include <algorithm>

#include "platform/forms/property_builders.h"

namespace platform::forms {

void TTntListColumn::SetCaption(std::string caption) {
    if (caption == caption_) return;
    caption_ = std::move(caption);
    columns_.Changed();
}

void TTntListColumn::SetWidth(int32_t width) {
    // Negative widths become 0 before the equality test, so setting -5 on a column of width 0 does
    // nothing.
    width = std::max(width, 0);
    if (width == width_) return;
    width_ = width;
    columns_.Changed();
}

TTntListColumn& TTntListColumns::Add() {
    // Columns are held by unique_ptr, so the reference Add returns stays valid as the vector
    // grows.
    columns_.push_back(std::make_unique<TTntListColumn>(*this));
    Changed();
    return *columns_.back();
}

void TTntListColumns::Changed() { listView_.UpdatePeer(); }

const ClassInfo& TTntListView::StaticClassInfo() {
    static const ClassInfo info("TTntListView", &TWinControl::StaticClassInfo(), {});
    return info;
}

void TTntListView::FillPeerState(PeerState& state) const {
    TWinControl::FillPeerState(state);
    for (int32_t i = 0; i < columns_.Count(); ++i) {
        const TTntListColumn& column = columns_.Items(i);
        state.columns.push_back(PeerColumn{column.Caption(), column.Width()});
    }
}

}  // namespace platform::forms
