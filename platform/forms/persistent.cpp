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

void Free(Persistent* object) {
    if (object == nullptr) return;
    // The object goes also when its last step throws.
    std::unique_ptr<Persistent> owned(object);
    owned->BeforeDestruction();
}

}  // namespace platform::forms
