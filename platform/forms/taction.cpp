/*
 * Builds TAction's table of published properties once, on first use.
 */
#include "platform/forms/taction.h"

#include "platform/forms/property_builders.h"

namespace platform::forms {

const ClassInfo& TAction::StaticClassInfo() {
    // Chained to TComponent's table. Category is an 8-bit String, while Caption and Hint are UTF-8
    // WideStrings.
    static const ClassInfo info("TAction", &TComponent::StaticClassInfo(),
                                {
                                    FieldProperty("Caption", PropKind::WideString, &TAction::caption),
                                    FieldProperty("Category", PropKind::String, &TAction::category),
                                    FieldProperty("Hint", PropKind::WideString, &TAction::hint),
                                });
    return info;
}

}  // namespace platform::forms
