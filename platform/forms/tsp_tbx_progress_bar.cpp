/*
 * Keeps Position between Min and Max and mirrors it to the peer. Every bound or position setter
 * ends in PositionChanged, which clamps, rewrites the caption as a percentage under pctPercentage,
 * and pushes position, minimum and maximum through FillPeerState.
 */
#include "platform/forms/tsp_tbx_progress_bar.h"

#include <algorithm>

#include "platform/forms/property_builders.h"

namespace platform::forms {

const EnumInfo kProgressCaptionNames{"TSpTBXProgressCaption",
                                     {"pctNone", "pctDefault", "pctPercentage", "pctProgress"}};

// "0%" matches the defaults: position 0 in 0..100 under pctPercentage.
TSpTBXProgressBar::TSpTBXProgressBar(TComponent* owner) : TWinControl(owner) { SetCaption("0%"); }

const ClassInfo& TSpTBXProgressBar::StaticClassInfo() {
    static const ClassInfo info(
        "TSpTBXProgressBar", &TWinControl::StaticClassInfo(),
        {
            AccessorProperty<TSpTBXProgressBar>("Caption", PropKind::WideString, &TSpTBXProgressBar::Caption,
                                                [](TSpTBXProgressBar& bar, std::string caption) {
                                                    bar.SetCaption(std::move(caption));
                                                }),
            AccessorProperty<TSpTBXProgressBar>("CaptionType", PropKind::Enumeration, &TSpTBXProgressBar::CaptionType,
                                                &TSpTBXProgressBar::SetCaptionType, &kProgressCaptionNames),
            AccessorProperty<TSpTBXProgressBar>("Max", PropKind::Integer, &TSpTBXProgressBar::Max,
                                                &TSpTBXProgressBar::SetMax),
            AccessorProperty<TSpTBXProgressBar>("Min", PropKind::Integer, &TSpTBXProgressBar::Min,
                                                &TSpTBXProgressBar::SetMin),
            AccessorProperty<TSpTBXProgressBar>("Position", PropKind::Integer, &TSpTBXProgressBar::Position,
                                                &TSpTBXProgressBar::SetPosition),
        });
    return info;
}

void TSpTBXProgressBar::SetMin(int32_t min) {
    if (min == min_) return;
    min_ = min;
    PositionChanged();
}

void TSpTBXProgressBar::SetMax(int32_t max) {
    if (max == max_) return;
    max_ = max;
    PositionChanged();
}

// Unlike SetMin and SetMax there is no equality check, so setting the same position still
// refreshes the caption and the peer.
void TSpTBXProgressBar::SetPosition(int32_t position) {
    position_ = position;
    PositionChanged();
}

int32_t TSpTBXProgressBar::Percent() const {
    if (max_ <= min_) return 0;
    // 64-bit arithmetic keeps the span and the product by 100 from overflowing int32. Example: Min
    // 0, Max 200, Position 150 gives 15000/200 = 75.
    return static_cast<int32_t>((static_cast<int64_t>(position_) - min_) * 100 / (static_cast<int64_t>(max_) - min_));
}

void TSpTBXProgressBar::PositionChanged() {
    // The upper bound max(min_, max_) keeps clamp's low <= high rule when Max is below Min; the
    // position is then pinned at Min. Example: Min 10, Max 5, Position 7 becomes 10.
    position_ = std::clamp(position_, min_, std::max(min_, max_));
    if (captionType_ == TSpTBXProgressCaption::pctPercentage) {
        // SetCaptionType does not call this, so switching to pctPercentage shows the percentage
        // only at the next position or bound change.
        SetCaption(std::to_string(Percent()) + "%");  // updates the peer too
    }
    UpdatePeer();
}

void TSpTBXProgressBar::FillPeerState(PeerState& state) const {
    TWinControl::FillPeerState(state);
    state.position = position_;
    state.minimum = min_;
    state.maximum = max_;
}

}  // namespace platform::forms
