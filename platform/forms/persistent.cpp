#include "platform/forms/persistent.h"

#include "platform/base/text_error.h"

namespace platform::forms {

const ClassInfo& Persistent::StaticClassInfo() {
    static const ClassInfo info("TPersistent", nullptr, {});
    return info;
}

void Persistent::Assign(const Persistent& source) {
    throw TextError("Cannot assign a " + source.ClassName() + " to a " + ClassName());
}

}  // namespace platform::forms
