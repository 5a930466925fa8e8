#pragma once
// IniFile: a read-only view of an INI settings file with the semantics of
// the desktop platform's private-profile reader, which the suite's settings
// files were written for:
//   - section and key names match ignoring ASCII case and surrounding blanks;
//   - the first section of a name is the one searched, and the first key of
//     a name in it wins;
//   - values are trimmed; a value enclosed in a pair of the same quote
//     character (" or ') loses the pair (strings only, not section lists);
//   - there are no inline comments: "a=1 ; x" has the value "1 ; x";
//     lines whose first non-blank character is ";" are comments;
//   - a present key with an empty value reads as empty text, not as the
//     default; a key line without "=" reads as missing.
// Values are read whole, whatever their length. Text is UTF-8 (a leading
// byte-order mark is skipped). The syntax of a line is in ini_lines.h.
//
// An IniFile is a snapshot: it never touches the file again after Load.
// Const methods may be called from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini/ini_lines.h"

namespace platform {

class IniFile {
public:
    IniFile() = default;

    static IniFile Parse(std::string text);
    // A missing or unreadable file reads as an empty one.
    static IniFile Load(const std::filesystem::path& path);

    // The value of `key` in `section` with enclosing quotes removed; nothing
    // when the section, the key or its "=" is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // The value as a decimal integer: leading blanks, one optional sign, then
    // digits up to the first non-digit (none: 0), wrapping modulo 2^32. A
    // missing key or an empty value gives `defaultValue`.
    int32_t GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const;
    // Every entry of the first section of that name in file order, as
    // "name=value" (trimmed, quotes kept) or the bare name for a line without
    // "="; comments and blank lines are left out.
    std::vector<std::string> GetSection(std::string_view section) const;

private:
    std::string text_;
    std::vector<ini::IniLine> lines_;
};

// The private-profile reading of an integer text (see GetInt).
int32_t ParseProfileInt(std::string_view text);

}  // namespace platform
