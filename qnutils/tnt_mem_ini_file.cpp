/*
 * Parses and writes the in-memory language file. LoadFromBytes decodes the bytes, splits them into
 * lines and hands each to ParseLine, which keeps a pointer to the section being filled. Sections
 * live in owned heap nodes, so Section pointers in index_ and in ParseLine stay valid as sections_
 * grows. index_ maps an upper-cased name to the last section of that name, and each section's keys
 * map an upper-cased key to its last line; new sections and lines go through AddSection and
 * AddLine so both tables stay current.
 */
#include "qnutils/tnt_mem_ini_file.h"

#include "platform/base/ansi_text.h"
#include "platform/base/text.h"
#include "platform/forms/int_text.h"
#include "qnutils/text_case.h"

namespace qnutils {
namespace {

constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";  // U+2028

// Drops every byte up to 0x20 from both ends, so tabs and control characters go too; bytes of
// multibyte UTF-8 characters are all above 0x7F and stay.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

// Each UTF-16 unit is written low byte first; a character beyond U+FFFF becomes its surrogate
// pair, four bytes.
void AppendUtf16Le(std::string& out, std::string_view utf8) {
    for (const char16_t unit : platform::Utf8ToUtf16(utf8)) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
}

}  // namespace

void TTntMemIniFile::Clear() {
    sections_.clear();
    index_.clear();
}

void TTntMemIniFile::LoadFromBytes(std::string_view bytes) {
    Clear();
    const std::string text = platform::DecodeTextFile(bytes);
    Section* current = nullptr;
    size_t start = 0;
    // The <= condition yields a final, possibly empty, line: "a\n" parses "a" then "", and an
    // empty text parses one empty line; next starts past the end, so the line without a break ends
    // the loop.
    while (start <= text.size()) {
        size_t end = start;
        size_t next = text.size() + 1;
        for (; end < text.size(); ++end) {
            if (text[end] == '\r') {
                // CR followed by LF is one break: "a\r\nb" gives lines "a" and "b" with no empty
                // line between.
                next = end + (end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
                break;
            }
            if (text[end] == '\n') {
                next = end + 1;
                break;
            }
            // The first byte is checked before the three-byte comparison, so most characters cost
            // one test.
            if (text[end] == kLineSeparator[0] && std::string_view(text).substr(end, kLineSeparator.size()) == kLineSeparator) {
                next = end + kLineSeparator.size();
                break;
            }
        }
        ParseLine(std::string_view(text).substr(start, end - start), current);
        start = next;
    }
}

void TTntMemIniFile::ParseLine(std::string_view line, Section*& current) {
    line = Trim(line);
    if (line.empty() || line.front() == ';') return;
    // A lone "[" is no header; "[]" makes a section with an empty name.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        // Every header appends a new section, even a name that already exists, and the index then
        // points at the newest.
        current = &AddSection(std::string(Trim(line.substr(1, line.size() - 2))));
        return;
    }
    if (current == nullptr) return;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        // A line without "=" keeps its whole text as the key and is never entered in the keys
        // table.
        AddLine(*current, Line{std::string(line), std::string(), false});
    } else {
        // Only the first "=" splits: "a = b=c" gives key "a" and value "b=c".
        AddLine(*current, Line{std::string(Trim(line.substr(0, equals))), std::string(Trim(line.substr(equals + 1))), true});
    }
}

std::string TTntMemIniFile::SaveToBytes() const {
    std::string out = "\xFF\xFE";
    auto writeLine = [&out](std::string_view text) {
        AppendUtf16Le(out, text);
        AppendUtf16Le(out, "\r\n");
    };
    // Every section is written in file order, duplicates included.
    for (const auto& section : sections_) {
        writeLine("[" + section->name + "]");
        for (const Line& line : section->lines) writeLine(line.hasValue ? line.key + "=" + line.value : line.key);
        writeLine("");
    }
    return out;
}

TTntMemIniFile::Section* TTntMemIniFile::FindSection(std::string_view name) const {
    // Lookups use the upper-cased form, so "abc" finds a section stored as "ABC".
    const auto it = index_.find(UpperCase(name));
    return it == index_.end() ? nullptr : it->second;
}

TTntMemIniFile::Section& TTntMemIniFile::AddSection(std::string name) {
    auto section = std::make_unique<Section>();
    section->name = std::move(name);
    Section& added = *section;
    // Assigning over an existing entry makes this later section the one FindSection returns; the
    // earlier one stays in sections_.
    index_[UpperCase(added.name)] = &added;
    sections_.push_back(std::move(section));
    return added;
}

void TTntMemIniFile::AddLine(Section& section, Line line) {
    // The stored position is the index this line gets, lines.size() before push_back; a later
    // equal key overwrites it, so lookups reach the last.
    if (line.hasValue) section.keys[UpperCase(line.key)] = section.lines.size();
    section.lines.push_back(std::move(line));
}

bool TTntMemIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

std::optional<std::string> TTntMemIniFile::Find(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    if (found == nullptr) return std::nullopt;
    const auto it = found->keys.find(UpperCase(key));
    if (it == found->keys.end()) return std::nullopt;
    // Earlier lines of a repeated key stay in lines but are never read here.
    return found->lines[it->second].value;
}

std::string TTntMemIniFile::ReadString(std::string_view section, std::string_view key,
                                       std::string_view defaultValue) const {
    std::optional<std::string> value = Find(section, key);
    return value ? std::move(*value) : std::string(defaultValue);
}

int32_t TTntMemIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const {
    const std::optional<std::string> value = Find(section, key);
    // The default also covers a present but unreadable value.
    return value ? platform::forms::StrToIntDef(*value, defaultValue) : defaultValue;
}

void TTntMemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Section* found = FindSection(section);
    // A missing section is appended at the end of the file, named as the caller gave it.
    if (found == nullptr) found = &AddSection(std::string(section));
    const auto it = found->keys.find(UpperCase(key));
    if (it == found->keys.end()) {
        AddLine(*found, Line{std::string(key), std::string(value), true});
        return;
    }
    Line& line = found->lines[it->second];
    // The key takes the caller's spelling: writing "Caption" over "CAPTION=x" leaves
    // "Caption=value".
    line.key = key;
    line.value = value;
}

void TTntMemIniFile::EraseSection(std::string_view section) {
    const std::string upper = UpperCase(section);
    const auto it = index_.find(upper);
    if (it == index_.end()) return;
    const Section* erased = it->second;
    index_.erase(it);
    // Only the indexed, last section of that name is removed; earlier ones of the same name
    // remain.
    std::erase_if(sections_, [&](const std::unique_ptr<Section>& s) { return s.get() == erased; });
    // An earlier section of the same name becomes the one that counts.
    for (auto s = sections_.rbegin(); s != sections_.rend(); ++s) {
        // Scanning from the end picks the nearest earlier section when several remain.
        if (UpperCase((*s)->name) == upper) {
            index_[upper] = s->get();
            break;
        }
    }
}

std::vector<std::string> TTntMemIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const auto& section : sections_) names.push_back(section->name);
    return names;
}

std::vector<std::string> TTntMemIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* found = FindSection(section)) {
        for (const Line& line : found->lines) {
            // A repeated key is listed each time it occurs.
            if (line.hasValue) keys.push_back(line.key);
        }
    }
    return keys;
}

}  // namespace qnutils
