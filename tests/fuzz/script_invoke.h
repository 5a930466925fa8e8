#pragma once
// Script input against a table-driven object: any member name or dispid,
// any flags, any argument types and texts, by value and by reference,
// with or without a result. Invoke must answer with a code, never crash or
// leak, and keep its contract: a failure leaves no result, an argument
// error names an argument that exists (a breach aborts).
//
// Input, read front to back (missing bytes read as 0):
//   mode      bit 0: look the member up by name (text follows), else a dispid byte
//             bit 1: pass a result VARIANT; bit 2: pass an EXCEPINFO
//   flags     Invoke's flags (all 16 bits possible through a second byte)
//   counts    arguments (0-4), named arguments (0-2, the first DISPID_PROPERTYPUT when bit 2)
//   each argument: a type byte, then its value bytes or text

#include <cstddef>
#include <cstdint>

#include "platform/com/dispatch.h"

namespace fuzzsupport {

// One late-bound call on `object` made from `data`.
void InvokeWithScriptInput(platform::com::IDispatch* object, const uint8_t* data, size_t size);

}  // namespace fuzzsupport
