/*
 * Builds the label's class info. AutoSize is published as a Boolean enumeration and Caption goes
 * through the control's shared caption. LinkText and LinkTextParams are bound straight to the
 * public fields.
 */
#include "platform/forms/tsp_tbx_label.h"

#include "platform/forms/property_builders.h"

namespace platform::forms {

const ClassInfo& TSpTBXLabel::StaticClassInfo() {
    // The parent info is TControl's, not TWinControl's, matching the label's base class.
    static const ClassInfo info(
        "TSpTBXLabel", &TControl::StaticClassInfo(),
        {
            AccessorProperty<TSpTBXLabel>("AutoSize", PropKind::Enumeration, &TSpTBXLabel::AutoSize,
                                          &TSpTBXLabel::SetAutoSize, &kBooleanNames),
            AccessorProperty<TSpTBXLabel>("Caption", PropKind::WideString, &TSpTBXLabel::Caption,
                                          [](TSpTBXLabel& label, std::string caption) {
                                              label.SetCaption(std::move(caption));
                                          }),
            FieldProperty("LinkText", PropKind::WideString, &TSpTBXLabel::linkText),
            FieldProperty("LinkTextParams", PropKind::String, &TSpTBXLabel::linkTextParams),
        });
    return info;
}

}  // namespace platform::forms
