/*
 * Checks registry names and value texts against the byte bounds in registry_names.h, orders names
 * without regard to ASCII case, and splits '\'-separated key paths into names. SplitKeyPath runs
 * IsValidKeyName on each piece, so one bad name rejects the whole path.
 */
#include "platform/com/registry_names.h"

#include <algorithm>

#include "platform/base/text.h"

namespace platform::com {

bool IsValidKeyName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxKeyNameBytes && IsValidUtf8(name) &&
           std::none_of(name.begin(), name.end(), [](char c) { return c == '\\' || IsControlByte(c); });
}

bool IsValidValueName(std::string_view name) { return name.size() <= kMaxValueNameBytes && IsValidUtf8(name); }

bool IsValidValueText(std::string_view text) { return text.size() <= kMaxValueTextBytes && IsValidUtf8(text); }

bool NameLess(std::string_view a, std::string_view b) {
    // Only 'A' to 'Z' fold. Bytes from 0x80 up compare as unsigned, so they sort after ASCII and
    // keep their case: "Key" and "kEY" are equal, but "É" and "é" are not.
    const auto fold = [](char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return fold(x) < fold(y); });
}

std::optional<std::vector<std::string>> SplitKeyPath(std::string_view path) {
    std::vector<std::string> names;
    if (path.empty()) return names;
    for (;;) {
        const size_t separator = path.find('\\');
        const std::string_view name = path.substr(0, separator);
        // The depth check runs before each push, so with 32 names already held a 33rd fails even
        // when valid. An empty piece, from a doubled or trailing '\', fails IsValidKeyName.
        if (!IsValidKeyName(name) || names.size() == kMaxKeyDepth) return std::nullopt;
        names.emplace_back(name);
        if (separator == std::string_view::npos) return names;
        path.remove_prefix(separator + 1);
    }
}

}  // namespace platform::com
