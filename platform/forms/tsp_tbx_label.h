#pragma once
// TSpTBXLabel: one line of text on its parent's background, clipped to its
// bounds unless AutoSize is set. Publishes AutoSize, Caption, LinkText (wide
// texts) and LinkTextParams (an 8-bit text); the link texts are kept, not
// shown.

#include <string>

#include "platform/forms/tcontrol.h"

namespace platform::forms {

class TSpTBXLabel : public TControl {
public:
    explicit TSpTBXLabel(TComponent* owner) : TControl(owner) {}

    static const ClassInfo& StaticClassInfo();
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    const std::string& Caption() const { return GetCaption(); }
    void SetCaption(std::string caption) { TControl::SetCaption(std::move(caption)); }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize) { autoSize_ = autoSize; }

    std::string linkText;
    std::string linkTextParams;

protected:
    PeerKind Kind() const override { return PeerKind::Label; }

private:
    bool autoSize_ = true;
};

}  // namespace platform::forms
