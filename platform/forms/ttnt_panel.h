#pragma once
// TTntPanel: a container with a background colour and a caption (a wide
// text, not drawn here). Publishes Caption.

#include <string>

#include "platform/forms/twin_control.h"

namespace platform::forms {

class TTntPanel : public TWinControl {
public:
    using TWinControl::TWinControl;

    static const ClassInfo& StaticClassInfo();
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    const std::string& Caption() const { return GetCaption(); }
    void SetCaption(std::string caption) { TControl::SetCaption(std::move(caption)); }

protected:
    void FillPeerState(PeerState& state) const override;
};

}  // namespace platform::forms
