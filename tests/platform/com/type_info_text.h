#pragma once
// Type information written out as text, one line per fact (attributes,
// functions with their parameters, names and help strings, a class's
// interfaces with their own text), so that two type libraries can be
// compared with one EXPECT_EQ and a difference shows where it lies.

#include <string>

#include "platform/com/type_info.h"

namespace comtest {

std::string TypeInfoText(platform::com::ITypeInfo* info);
// The library's attributes and documentation, then every type in order.
std::string TypeLibText(platform::com::ITypeLib* library);

}  // namespace comtest
