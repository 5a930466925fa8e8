#pragma once
// What the registry accepts as key paths, key and value names and value
// texts, and the bounds that keep a hive small. A key path is the names of
// nested keys joined by '\' ("CLSID\{...}\InprocServer32"), as the
// registration scripts write them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::com {

inline constexpr size_t kMaxKeyNameBytes = 255;
inline constexpr size_t kMaxKeyDepth = 32;
inline constexpr size_t kMaxValueNameBytes = 255;
inline constexpr size_t kMaxValueTextBytes = 16 * 1024;
// A whole hive file, and the keys and values it holds together (a lookup
// scans a key's subkeys, so the count bounds the work a hive can cause).
// A bigger hive does not parse, and no edit may make one.
inline constexpr size_t kMaxHiveBytes = 1024 * 1024;
inline constexpr size_t kMaxHiveEntries = 10000;

// A byte below 0x20, or DEL: what key names may not hold and the hive text
// escapes.
inline bool IsControlByte(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A key name: 1 to kMaxKeyNameBytes bytes of UTF-8 without '\' or control
// characters.
bool IsValidKeyName(std::string_view name);
// A value name: up to kMaxValueNameBytes bytes of UTF-8 ("" is the default
// value). Value texts: up to kMaxValueTextBytes bytes of UTF-8.
bool IsValidValueName(std::string_view name);
bool IsValidValueText(std::string_view text);

// The order keys and values are kept and listed in: by bytes, with ASCII
// letters folded to lower case (so two names that compare equal without
// ASCII case are neither less than the other).
bool NameLess(std::string_view a, std::string_view b);

// The names of a key path; none when a name breaks the rules or the path
// is deeper than kMaxKeyDepth. "" is the root (no names); a leading,
// trailing or doubled '\' makes an empty name and so an invalid path.
std::optional<std::vector<std::string>> SplitKeyPath(std::string_view path);

}  // namespace platform::com
