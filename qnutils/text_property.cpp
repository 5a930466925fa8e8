/*
 * Reads text properties as UTF-8: a wide property's value is returned as stored, an 8-bit one is
 * converted with platform::AnsiToUtf8.
 */
#include "qnutils/text_property.h"

#include "platform/base/ansi_text.h"

namespace qnutils {

using platform::forms::PropKind;

bool IsTextProperty(PropKind kind) { return kind == PropKind::WideString || kind == PropKind::String; }

std::string TextPropertyValue(const platform::forms::PropInfo& property, const platform::forms::Persistent& object) {
    const std::string value = std::get<std::string>(property.Get(object));
    return property.Kind() == PropKind::String ? platform::AnsiToUtf8(value) : value;
}

}  // namespace qnutils
