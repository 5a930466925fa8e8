#pragma once
// Text properties as the launcher's walks see them: wide and 8-bit texts,
// both read as UTF-8 (an 8-bit text in the suite's code page).

#include <string>

#include "platform/forms/prop_info.h"

namespace qnutils {

bool IsTextProperty(platform::forms::PropKind kind);
// The value of a text property of `object`.
std::string TextPropertyValue(const platform::forms::PropInfo& property, const platform::forms::Persistent& object);

}  // namespace qnutils
