#pragma once
// TTntApplication: the Unicode companion of the application object, a
// component that gives the program's own path in full.

#include <string>

#include "platform/forms/tcomponent.h"

namespace platform::forms {

class TTntApplication : public TComponent {
public:
    using TComponent::TComponent;

    static const ClassInfo& StaticClassInfo();
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    // The program file's full path (the application object's ExeName).
    std::string ExeName() const;
};

}  // namespace platform::forms
