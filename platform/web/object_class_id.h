#pragma once
// The class an <object> tag names in its classid attribute: "clsid:"
// followed by a CLSID, each in any letter case, the braces optional
// ("clsid:BF478CE6-...", "CLSID:{bf478ce6-...}"). Blanks around the text
// are ignored.

#include <optional>
#include <string_view>

#include "platform/com/guid.h"

namespace platform::web {

// The CLSID, or nothing for any other text.
std::optional<com::CLSID> ParseObjectClassId(std::string_view classId);

}  // namespace platform::web
