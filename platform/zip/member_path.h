#pragma once
// Member names as relative paths below an extraction folder. Archives made
// on the desktop platform the system came from separate folders with
// backslashes, so both "\" and "/" separate; empty and "." parts are
// dropped. A name that could reach outside the folder is refused.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::zip {

struct MemberPath {
    std::vector<std::string> parts;  // never empty, no part "" "." or ".."
    bool folder = false;             // the name ended in a separator
};

// The path of a member named `name` (UTF-8), or none with the reason in
// `reason` for: an absolute name ("/x", "\x", "\\server\x"), a drive
// letter ("C:x", "C:\x"), a ".." part, a part longer than 255 bytes, a
// name longer than 4095 bytes, or a name without any part ("", "/", "./").
std::optional<MemberPath> ParseMemberName(std::string_view name, std::string& reason);

// The parts joined with "/".
std::string JoinParts(const std::vector<std::string>& parts);

}  // namespace platform::zip
