#pragma once
// The line model shared by the INI reader and writer. Internal to the ini
// stand-in: callers use IniFile and WriteProfileString.
//
// A line is split at "\n"; a "\r" before it belongs to the line ending.
// Whitespace around names and values (blank, tab, CR, VT, FF, Ctrl-Z) is not
// part of them. Kinds, by the line's first non-blank character:
//   blank                 nothing but whitespace
//   "[" ... "]"           section header; the name lies between "[" and the
//                         line's last "]". Without any "]" the line is an entry.
//   ";"                   comment, never matched as a key
//   anything else         entry: name "=" value, split at the first "=";
//                         a line without "=" is a name without a value.
// A UTF-8 byte-order mark at the start of the text is skipped.

#include <cstddef>
#include <string_view>
#include <vector>

namespace platform::ini {

enum class LineKind { Blank, Section, Comment, Entry };

struct Span {
    size_t begin = 0;
    size_t size = 0;
    std::string_view In(std::string_view text) const { return text.substr(begin, size); }
};

struct IniLine {
    size_t begin = 0;       // first byte of the line
    size_t contentEnd = 0;  // one past the content, before "\r\n" or "\n"
    size_t next = 0;        // first byte of the next line (text size at the end)
    LineKind kind = LineKind::Blank;
    Span indent;            // leading whitespace of the content
    Span name;              // section name or entry name, trimmed
    Span value;             // entry value, trimmed
    bool hasValue = false;  // the entry has an "="

    bool HasEnding() const { return next > contentEnd; }
};

std::vector<IniLine> SplitLines(std::string_view text);

bool IsIniSpace(char c);
std::string_view Trim(std::string_view text);

// Index of the first section header named `section` (ASCII case ignored,
// argument trimmed), or lines.size() when there is none.
size_t FindSection(std::string_view text, const std::vector<IniLine>& lines, std::string_view section);
// Index one past the last line of the section whose header is at `header`.
size_t SectionEnd(const std::vector<IniLine>& lines, size_t header);
// Index of the first entry named `key` in [first, last), or `last`.
size_t FindEntry(std::string_view text, const std::vector<IniLine>& lines, size_t first, size_t last,
                 std::string_view key);

}  // namespace platform::ini
