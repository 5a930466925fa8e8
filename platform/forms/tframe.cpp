/*
 * Registers TFrame's class info under TWinControl's, adding no properties of its own.
 */
#include "platform/forms/tframe.h"

#include "platform/forms/property_builders.h"

namespace platform::forms {

const ClassInfo& TFrame::StaticClassInfo() {
    static const ClassInfo info("TFrame", &TWinControl::StaticClassInfo(), {});
    return info;
}

}  // namespace platform::forms
