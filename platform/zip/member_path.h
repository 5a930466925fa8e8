#pragma once
// Member names as relative paths below an extraction folder. Archives made
// on the desktop platform the system came from separate folders with
// backslashes, so both "\" and "/" separate; empty and "." parts are
// dropped. A name that could reach outside the folder is refused, and so is
// one deeper than kMaxMemberDepth parts: what extraction makes, the
// clean-up must be able to remove.

#include <optional>
#include <string>
#include <string_view>

namespace platform::zip {

inline constexpr size_t kMaxMemberDepth = 128;

struct MemberPath {
    // The parts joined with "/", none of them "", "." or "..". Empty only
    // for a name of separators and "." parts ("./", archivers' entry for
    // the folder they archived), which names the root itself.
    std::string path;
    size_t depth = 0;     // the number of parts
    bool folder = false;  // the name ended in a separator
};

// The path of a member named `name` (UTF-8), or none with the reason in
// `reason` for: an absolute name ("/x", "\x", "\\server\x"), a drive
// letter ("C:x", "C:\x"), a ".." part, a part longer than 255 bytes, a
// name longer than 4095 bytes, more than kMaxMemberDepth parts, or an empty
// name.
std::optional<MemberPath> ParseMemberName(std::string_view name, std::string& reason);

}  // namespace platform::zip
