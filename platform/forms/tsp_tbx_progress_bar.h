#pragma once
// TSpTBXProgressBar: a bar filled to Position between Min and Max, with
// its Caption drawn over it. While CaptionType is pctPercentage (the
// default) every change of the position writes the percentage into the
// caption ("50%"). Publishes Caption (a wide text), CaptionType, Max, Min
// and Position.

#include <cstdint>
#include <string>

#include "platform/forms/enum_info.h"
#include "platform/forms/twin_control.h"

namespace platform::forms {

enum class TSpTBXProgressCaption { pctNone, pctDefault, pctPercentage, pctProgress };
extern const EnumInfo kProgressCaptionNames;

class TSpTBXProgressBar : public TWinControl {
public:
    explicit TSpTBXProgressBar(TComponent* owner);

    static const ClassInfo& StaticClassInfo();
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    const std::string& Caption() const { return GetCaption(); }
    void SetCaption(std::string caption) { TControl::SetCaption(std::move(caption)); }
    TSpTBXProgressCaption CaptionType() const { return captionType_; }
    void SetCaptionType(TSpTBXProgressCaption type) { captionType_ = type; }
    int32_t Min() const { return min_; }
    void SetMin(int32_t min);
    int32_t Max() const { return max_; }
    void SetMax(int32_t max);
    int32_t Position() const { return position_; }
    // Kept between Min and Max.
    void SetPosition(int32_t position);
    // (Position - Min) * 100 / (Max - Min), 0 for an empty range.
    int32_t Percent() const;

protected:
    PeerKind Kind() const override { return PeerKind::ProgressBar; }
    void FillPeerState(PeerState& state) const override;

private:
    void PositionChanged();

    TSpTBXProgressCaption captionType_ = TSpTBXProgressCaption::pctPercentage;
    int32_t min_ = 0;
    int32_t max_ = 100;
    int32_t position_ = 0;
};

}  // namespace platform::forms
