/*
 * Trims blanks, requires a case-insensitive "clsid:" prefix and parses the rest as a GUID, adding
 * braces when it is exactly 36 characters.
 */
#include "platform/web/object_class_id.h"

#include <string>

#include "platform/base/text.h"

namespace platform::web {

std::optional<com::CLSID> ParseObjectClassId(std::string_view classId) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t first = classId.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return std::nullopt;
    // find_last_not_of cannot fail once a non-blank exists, so "  clsid:X " becomes "clsid:X".
    classId = classId.substr(first, classId.find_last_not_of(kBlanks) - first + 1);
    constexpr std::string_view kScheme = "clsid:";
    if (!StartsWithIgnoreAsciiCase(classId, kScheme)) return std::nullopt;
    const std::string_view guid = classId.substr(kScheme.size());
    if (guid.size() == 36) return com::ParseGuid("{" + std::string(guid) + "}");
    return com::ParseGuid(guid);
}

}  // namespace platform::web
