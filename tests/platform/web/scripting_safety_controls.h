#pragma once
// The classes of the scripting-safety test library (web_safety_controls):
// the same scriptable control, safe for untrusted callers, without
// IObjectSafety, or safe for untrusted data only.

#include "platform/com/guid.h"

namespace webtest {

// {7B1D9A41-3C2E-4E8F-A5D6-19C0B2E4F701}
inline constexpr platform::com::CLSID kSafeControl{0x7B1D9A41, 0x3C2E, 0x4E8F, {0xA5, 0xD6, 0x19, 0xC0, 0xB2, 0xE4, 0xF7, 0x01}};
// {7B1D9A42-3C2E-4E8F-A5D6-19C0B2E4F701}
inline constexpr platform::com::CLSID kNoSafetyControl{0x7B1D9A42, 0x3C2E, 0x4E8F, {0xA5, 0xD6, 0x19, 0xC0, 0xB2, 0xE4, 0xF7, 0x01}};
// {7B1D9A43-3C2E-4E8F-A5D6-19C0B2E4F701}
inline constexpr platform::com::CLSID kDataOnlyControl{0x7B1D9A43, 0x3C2E, 0x4E8F, {0xA5, 0xD6, 0x19, 0xC0, 0xB2, 0xE4, 0xF7, 0x01}};

// {7B1D9A4F-3C2E-4E8F-A5D6-19C0B2E4F701}: served by no library.
inline constexpr platform::com::CLSID kUnregisteredControl{0x7B1D9A4F, 0x3C2E, 0x4E8F, {0xA5, 0xD6, 0x19, 0xC0, 0xB2, 0xE4, 0xF7, 0x01}};

}  // namespace webtest
