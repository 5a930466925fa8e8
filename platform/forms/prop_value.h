#pragma once
// PropValue: what a property's getter gives and its setter takes; the
// alternative follows the property's kind (prop_kind.h).

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "platform/forms/variant.h"

namespace platform::forms {

class Persistent;

// A method property: the handler called with the object that raised it.
using NotifyEvent = std::function<void(Persistent& sender)>;

using PropValue = std::variant<int64_t, double, std::string, Variant, Persistent*, NotifyEvent>;

}  // namespace platform::forms
