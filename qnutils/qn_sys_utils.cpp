/*
 * Implements the utility unit's UTF-16 substring search and its property helpers over the class
 * information of platform/forms; SetWideStrPropByName goes through FindPropInfo, so an unknown
 * name throws there before any kind is checked.
 */
#include "qnutils/qn_sys_utils.h"

#include "platform/base/text.h"
#include "platform/forms/persistent.h"
#include "platform/forms/property_error.h"

namespace qnutils {

using platform::forms::PropKind;

int32_t WidePos(std::string_view substring, std::string_view text) {
    if (substring.empty()) return 0;
    // Both texts become UTF-16, so the index counts UTF-16 units: for text "😀a" (a surrogate pair,
    // then "a") and substring "a", found is 2 and the result is 3.
    const size_t found = platform::Utf8ToUtf16(text).find(platform::Utf8ToUtf16(substring));
    return found == std::u16string::npos ? 0 : static_cast<int32_t>(found + 1);
}

void RaisePropertyError(std::string_view name) {
    throw platform::forms::PropertyError("Property " + std::string(name) + " does not exist");
}

const platform::forms::PropInfo& FindPropInfo(const platform::forms::Persistent& object, std::string_view name) {
    const platform::forms::PropInfo* property = object.GetClassInfo().Find(name);
    if (property == nullptr) RaisePropertyError(name);
    return *property;
}

void SetWideStrPropByName(platform::forms::Persistent& object, std::string_view name, std::string_view value) {
    const platform::forms::PropInfo& property = FindPropInfo(object, name);
    // A property of any other kind is left unchanged without an error.
    if (property.Kind() == PropKind::WideString || property.Kind() == PropKind::String) {
        property.Set(object, std::string(value));
    }
}

}  // namespace qnutils
