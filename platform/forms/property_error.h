#pragma once
// PropertyError: the class library's error for a property that an object
// does not publish, or a value a property cannot take.

#include "platform/base/text_error.h"

namespace platform::forms {

class PropertyError : public TextError {
public:
    using TextError::TextError;
};

}  // namespace platform::forms
