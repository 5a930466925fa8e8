#pragma once
// TEmbeddedWB: the slot of the embedded web browser in a form. The forms
// stand-in gives it a place and a peer whose native handle the web
// stand-in fills with its view; it shows nothing of its own.

#include "platform/forms/twin_control.h"

namespace platform::forms {

class TEmbeddedWB : public TWinControl {
public:
    using TWinControl::TWinControl;

    static const ClassInfo& StaticClassInfo();
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

protected:
    PeerKind Kind() const override { return PeerKind::Browser; }
};

}  // namespace platform::forms
