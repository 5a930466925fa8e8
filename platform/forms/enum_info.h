#pragma once
// EnumInfo: the element names of an enumeration type, in ordinal order. An
// enumeration property's value is an index into them; a set property's
// value has bit i set for element i.

#include <string>
#include <vector>

namespace platform::forms {

struct EnumInfo {
    std::string typeName;
    std::vector<std::string> names;
};

// The element names of Boolean properties (False = 0, True = 1).
inline const EnumInfo kBooleanNames{"Boolean", {"False", "True"}};

}  // namespace platform::forms
