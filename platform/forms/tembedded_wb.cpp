#include "platform/forms/tembedded_wb.h"

#include "platform/forms/property_builders.h"

namespace platform::forms {

const ClassInfo& TEmbeddedWB::StaticClassInfo() {
    static const ClassInfo info("TEmbeddedWB", &TWinControl::StaticClassInfo(), {});
    return info;
}

}  // namespace platform::forms
