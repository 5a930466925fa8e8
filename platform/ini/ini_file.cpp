/*
 * Parses INI text once into a table of lines, then answers each lookup by scanning that table.
 * Load reads the whole file in binary mode and passes it to Parse, and Parse keeps the text next
 * to the lines SplitLines finds in it. Every Span in lines_ is an offset into text_, not a
 * pointer, so a copied or moved IniFile stays valid. Find, GetSection and GetInt share one path:
 * the first matching header, its body up to the next header, then the first matching entry.
 */
#include "platform/ini/ini_file.h"

#include <fstream>
#include <iterator>

namespace platform {

IniFile IniFile::Parse(std::string text) {
    IniFile file;
    // The spans are computed against text_ itself, so the stored string is the only text they may
    // be read from.
    file.text_ = std::move(text);
    file.lines_ = ini::SplitLines(file.text_);
    return file;
}

IniFile IniFile::Load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Only a failure to open is caught here; the file then reads as empty.
    if (!in) return IniFile();
    return Parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
    const size_t header = ini::FindSection(text_, lines_, section);
    if (header == lines_.size()) return std::nullopt;
    const size_t end = ini::SectionEnd(lines_, header);
    const size_t entry = ini::FindEntry(text_, lines_, header + 1, end, key);
    // entry == end covers both an absent key and an empty section.
    if (entry == end || !lines_[entry].hasValue) return std::nullopt;
    std::string_view value = lines_[entry].value.In(text_);
    // One pair of the same quote is stripped: "\"ab\"" gives ab, "\"\"" gives empty text, while
    // "'ab\"" and a lone quote stay as they are.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

std::string IniFile::GetString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    auto value = Find(section, key);
    return value ? *value : std::string(defaultValue);
}

int32_t IniFile::GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const {
    const auto value = Find(section, key);
    // Unlike GetString, an empty value falls back to the default here instead of reading as 0.
    if (!value || value->empty()) return defaultValue;
    return ParseProfileInt(*value);
}

std::vector<std::string> IniFile::GetSection(std::string_view section) const {
    std::vector<std::string> entries;
    const size_t header = ini::FindSection(text_, lines_, section);
    if (header == lines_.size()) return entries;
    const size_t end = ini::SectionEnd(lines_, header);
    for (size_t i = header + 1; i < end; ++i) {
        const ini::IniLine& line = lines_[i];
        if (line.kind != ini::LineKind::Entry) continue;
        std::string entry(line.name.In(text_));
        if (line.hasValue) {
            entry += '=';
            entry += line.value.In(text_);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

int32_t ParseProfileInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && ini::IsIniSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Unsigned arithmetic wraps, as the platform's reader did; a value out
    // of range is the caller's to judge.
    uint32_t total = 0;
    // Digits stop at the first non-digit: "12ab" gives 12, and "-" or "x" gives 0.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        total = total * 10u + static_cast<uint32_t>(text[i] - '0');
    }
    // Negation happens in unsigned arithmetic: "-5" gives total 5, 0u - 5 is 4294967291, and that
    // converts back to -5; "4294967296" wraps to 0.
    return static_cast<int32_t>(negative ? 0u - total : total);
}

}  // namespace platform
