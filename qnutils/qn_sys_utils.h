#pragma once
// The free functions of the launcher's utility unit: a substring search
// counted in UTF-16 units, and the look-up and setting of published
// properties by name (platform/forms).

#include <cstdint>
#include <string_view>

namespace platform::forms {
class Persistent;
class PropInfo;
}  // namespace platform::forms

namespace qnutils {

// 1-based position, in UTF-16 units, of the first occurrence of `substring`
// in `text`; 0 when it is absent or empty.
int32_t WidePos(std::string_view substring, std::string_view text);

// Throws platform::forms::PropertyError "Property <name> does not exist".
[[noreturn]] void RaisePropertyError(std::string_view name);

// The published property of that name (ASCII case ignored); raises the
// property error when the object's class publishes none.
const platform::forms::PropInfo& FindPropInfo(const platform::forms::Persistent& object, std::string_view name);

// Sets a published text property found by FindPropInfo: a wide text as it
// is, an 8-bit text as its UTF-8 bytes (which read back unchanged). A
// property of another kind, or without a setter, is left alone.
void SetWideStrPropByName(platform::forms::Persistent& object, std::string_view name, std::string_view value);

}  // namespace qnutils
