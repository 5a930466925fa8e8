#pragma once
// TWinControl: a control that holds other controls (its children, in the
// order they were given to it). It frees its children when it goes, lays
// out those aligned alClient over its client area, and passes its font on
// to those that follow it.

#include <cstdint>
#include <vector>

#include "platform/forms/tcontrol.h"

namespace platform::forms {

class TWinControl : public TControl {
public:
    using TControl::TControl;
    ~TWinControl() override;

    static const ClassInfo& StaticClassInfo();
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    int32_t ControlCount() const { return static_cast<int32_t>(controls_.size()); }
    TControl* Controls(int32_t index) const { return controls_.at(static_cast<size_t>(index)); }
    // The client area in the control's own coordinates.
    TRect ClientRect() const { return TRect{0, 0, Width(), Height()}; }

    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;

protected:
    PeerKind Kind() const override { return PeerKind::Panel; }
    void CreatePeer(const FormPeerEvents& events = {}) override;
    void DestroyPeer() override;
    void FontChanged() override;
    // Places the children aligned alClient.
    void Realign();

private:
    friend class TControl;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);

    std::vector<TControl*> controls_;
};

}  // namespace platform::forms
