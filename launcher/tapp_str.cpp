/*
 * Describes TAppStr's string fields to the forms property system, with TQNLangStr's class
 * information as its parent.
 */
#include "launcher/tapp_str.h"

#include "platform/forms/property_builders.h"

namespace launcher {

using platform::forms::FieldProperty;
using platform::forms::PropKind;

const platform::forms::ClassInfo& TAppStr::StaticClassInfo() {
    // A function-local static builds the description once, at the first call, so every caller gets
    // the same object. Each FieldProperty pairs a property name with a member pointer of
    // wide-string kind.
    static const platform::forms::ClassInfo info(
        "TAppStr", &qnutils::TQNLangStr::StaticClassInfo(),
        {
            FieldProperty("ConfirmCloseWnd1", PropKind::WideString, &TAppStr::confirmCloseWnd1_),
            FieldProperty("ConfirmCloseWnd2", PropKind::WideString, &TAppStr::confirmCloseWnd2_),
            FieldProperty("ConfirmCloseWnd3", PropKind::WideString, &TAppStr::confirmCloseWnd3_),
            FieldProperty("ConfirmCloseWnd4", PropKind::WideString, &TAppStr::confirmCloseWnd4_),
            FieldProperty("ConfirmCloseWnd5", PropKind::WideString, &TAppStr::confirmCloseWnd5_),
            FieldProperty("ConfirmExit", PropKind::WideString, &TAppStr::confirmExit_),
            FieldProperty("KJFileNotExists", PropKind::WideString, &TAppStr::kjFileNotExists_),
            FieldProperty("PlayerExeName", PropKind::WideString, &TAppStr::playerExeName_),
            FieldProperty("UnZippingTotal", PropKind::WideString, &TAppStr::unZippingTotal_),
            FieldProperty("UnZippingPartFmt", PropKind::WideString, &TAppStr::unZippingPartFmt_),
        });
    return info;
}

}  // namespace launcher
