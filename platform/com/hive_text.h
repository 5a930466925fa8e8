#pragma once
// The text of a hive file (the format is drawn in registry.h): parsing with
// every rule and bound checked, and writing in the one form the parser
// reads back to the same keys.

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/registry_key.h"

namespace platform::com {

inline constexpr std::string_view kHiveHeader = "KVD registry 1";

// The root key the text describes; none when the text is not a hive of
// this version: a bad header, a line that is neither a section, a value nor
// blank, a name or text that breaks the rules of registry_names.h, a key or
// value given twice, a value before the first section, more than
// kMaxHiveEntries keys and values, or more than kMaxHiveBytes bytes. Lines
// end with "\n"; the last may lack it.
std::optional<RegistryKey> ParseHive(std::string_view text);

// The text of the hive: the header, then each key below the root (parents
// before their subkeys) as its section with its values. None when the hive
// passes the bounds ParseHive keeps.
std::optional<std::string> FormatHive(const RegistryKey& root);

}  // namespace platform::com
