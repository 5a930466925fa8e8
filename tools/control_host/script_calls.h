#pragma once
// Calls on a control through IDispatch by member name, as a page's script
// makes them: the name looked up with GetIDsOfNames, then Invoke with the
// flags a script engine passes.

#include <string_view>

#include "platform/com/dispatch.h"

namespace control_host {

// `object.name = value`: DISPATCH_PROPERTYPUT with the value as the named
// argument DISPID_PROPERTYPUT.
platform::com::HRESULT PutProperty(platform::com::IDispatch* object, std::u16string_view name,
                                   platform::com::VARIANT value);
// `result = object.name()`: DISPATCH_METHOD | DISPATCH_PROPERTYGET; the
// caller clears `result`.
platform::com::HRESULT CallMethod(platform::com::IDispatch* object, std::u16string_view name,
                                  platform::com::VARIANT* result);

}  // namespace control_host
