/*
 * Registers TTntForm's class info under TForm's, so it inherits TForm's properties and adds none.
 */
#include "platform/forms/ttnt_form.h"

#include "platform/forms/property_builders.h"

namespace platform::forms {

const ClassInfo& TTntForm::StaticClassInfo() {
    static const ClassInfo info("TTntForm", &TForm::StaticClassInfo(), {});
    return info;
}

}  // namespace platform::forms
