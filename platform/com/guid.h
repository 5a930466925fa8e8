#pragma once
// GUID: the 128-bit identifier of classes (CLSID) and interfaces (IID), in
// its fields and in its registry text "{76C302FA-9DEA-4EEF-B263-23ABFF9384AA}".

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::com {

struct GUID {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};

    bool operator==(const GUID&) const = default;
};

using CLSID = GUID;
using IID = GUID;

// All zero: "no interface" (IDispatch::Invoke's riid) and "no class".
inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};

// The registry text, upper case, with braces.
std::string ToString(const GUID& guid);
// Reads the registry text (braces required, either case). Nothing for
// anything else.
std::optional<GUID> ParseGuid(std::string_view text);

}  // namespace platform::com
