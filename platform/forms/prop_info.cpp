/*
 * Stores a property's parts and applies its setter when there is one.
 */
#include "platform/forms/prop_info.h"

namespace platform::forms {

PropInfo::PropInfo(std::string name, PropKind kind, Getter getter, Setter setter, const EnumInfo* enumInfo)
    : name_(std::move(name)),
      kind_(kind),
      getter_(std::move(getter)),
      setter_(std::move(setter)),
      enumInfo_(enumInfo) {}

void PropInfo::Set(Persistent& object, const PropValue& value) const {
    // Read-only properties, made with an empty setter, ignore writes.
    if (setter_) setter_(object, value);
}

}  // namespace platform::forms
