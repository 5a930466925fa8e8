/*
 * Registers TShowDialogStr's eight captions as published wide-string properties bound to its
 * fields, so that the translator's property walk can read and set each of them by name.
 */
#include "qnutils/tshow_dialog_str.h"

#include "platform/forms/property_builders.h"

namespace qnutils {

using platform::forms::FieldProperty;
using platform::forms::PropKind;

// Built once on first call and then shared; the TQNLangStr parent adds the inherited properties.
// The names are the keys in the table's section, so renaming one stops existing language files
// from matching it.
const platform::forms::ClassInfo& TShowDialogStr::StaticClassInfo() {
    static const platform::forms::ClassInfo info(
        "TShowDialogStr", &TQNLangStr::StaticClassInfo(),
        {
            FieldProperty("CancelCaption", PropKind::WideString, &TShowDialogStr::cancelCaption_),
            FieldProperty("ConfirmCaption", PropKind::WideString, &TShowDialogStr::confirmCaption_),
            FieldProperty("ErrorCaption", PropKind::WideString, &TShowDialogStr::errorCaption_),
            FieldProperty("NoCaption", PropKind::WideString, &TShowDialogStr::noCaption_),
            FieldProperty("OKCaption", PropKind::WideString, &TShowDialogStr::okCaption_),
            FieldProperty("PromptCaption", PropKind::WideString, &TShowDialogStr::promptCaption_),
            FieldProperty("WarningCaption", PropKind::WideString, &TShowDialogStr::warningCaption_),
            FieldProperty("YesCaption", PropKind::WideString, &TShowDialogStr::yesCaption_),
        });
    return info;
}

}  // namespace qnutils
