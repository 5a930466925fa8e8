/*
 * Registers the class with no published properties. ExeName asks the application object on each
 * call instead of keeping its own copy.
 */
#include "platform/forms/ttnt_application.h"

#include "platform/forms/property_builders.h"
#include "platform/forms/tapplication.h"

namespace platform::forms {

const ClassInfo& TTntApplication::StaticClassInfo() {
    static const ClassInfo info("TTntApplication", &TComponent::StaticClassInfo(), {});
    return info;
}

std::string TTntApplication::ExeName() const { return Application().ExeName(); }

}  // namespace platform::forms
