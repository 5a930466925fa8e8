#pragma once
// Writing one key of an INI file, as the platform's private-profile writer
// did, but as an edit of the file's own bytes:
//   - the first key of that name in the first section of that name is set in
//     place: its line becomes <indent><name as written>=<value>, keeping its
//     line ending; every other byte of the file stays as it was;
//   - a missing key is added after the last non-blank line of the section;
//   - a missing section is added at the end of the file, with the key;
//   - a missing file is created.
// New lines end like the file's first line ("\r\n" or "\n"; "\n" in a file
// without any). Matching follows IniFile (ASCII case and surrounding blanks
// ignored), so a value written here reads back with IniFile.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The text of an INI file after setting `key` in `section` to `value`.
// Nothing when the names or the value cannot be written as one line: a line
// break in any of them, an empty section or key name, a "]" in the section,
// an "=" in the key, or a key that would read as a comment or a section.
std::optional<std::string> SetProfileString(std::string_view text, std::string_view section, std::string_view key,
                                            std::string_view value);

// Sets the key in the file at `path` (see SetProfileString). The new text is
// written to a temporary file beside it and renamed over it, so a reader
// sees the old file or the new one, never a part. A symbolic link is kept
// and its target written. Calls from the threads of one process are
// serialised. Returns false when nothing was written.
bool WriteProfileString(const std::filesystem::path& path, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace platform
