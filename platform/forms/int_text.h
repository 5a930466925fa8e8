#pragma once
// Integers as the class library reads them from text (StrToInt): leading
// blanks, an optional sign, then decimal digits, or hexadecimal digits after
// "$", "x", "X", "0x" or "0X"; nothing may follow, and the value must fit 32
// bits (hexadecimal up to $FFFFFFFF, which wraps to a negative number).

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::forms {

std::optional<int32_t> StrToInt(std::string_view text);
int32_t StrToIntDef(std::string_view text, int32_t defaultValue);

}  // namespace platform::forms
