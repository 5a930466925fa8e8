#pragma once
// TFrame: a reusable group of controls placed inside a form. A frame is a
// form of its own for the launcher's translator, which does not walk it as
// part of the form that holds it.

#include "platform/forms/twin_control.h"

namespace platform::forms {

class TFrame : public TWinControl {
public:
    using TWinControl::TWinControl;

    static const ClassInfo& StaticClassInfo();
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
};

}  // namespace platform::forms
