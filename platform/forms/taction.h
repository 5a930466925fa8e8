#pragma once
// TAction: a command that controls can be bound to (their Action property).
// A control bound to an action takes its texts from it, so the launcher's
// translator leaves such controls alone. Publishes Caption, Category and
// Hint besides the component's properties. Nothing in the launcher
// executes actions.

#include <string>

#include "platform/forms/tcomponent.h"

namespace platform::forms {

class TAction : public TComponent {
public:
    using TComponent::TComponent;

    static const ClassInfo& StaticClassInfo();
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    std::string caption;
    std::string category;
    std::string hint;
};

}  // namespace platform::forms
