#pragma once
// The text a later start of the launcher hands to the first: UTF-16LE
// lines, each followed by CR LF; line 0 is the sender's mutex name, the
// others are its command-line parameters in order. The desktop platform
// carried it in a global atom, which holds at most 255 UTF-16 units, so a
// longer text travels as nothing at all.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

inline constexpr size_t kMaxInstanceParamsUnits = 255;

// The bytes for `lines` (UTF-8); empty when the text would pass 255 units.
std::string EncodeInstanceParams(const std::vector<std::string>& lines);

// The lines (UTF-8) of received bytes, split at CR LF, CR or LF as a string
// list splits a text (no empty line after the last break); none when the
// bytes are no UTF-16 text (an odd count).
std::optional<std::vector<std::string>> DecodeInstanceParams(std::string_view bytes);

}  // namespace launcher
