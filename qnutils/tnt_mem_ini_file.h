#pragma once
// TTntMemIniFile: a whole language file held in memory, sections and keys
// found through hash tables. The file form (read and written here):
//
//   FF FE                     UTF-16 little-endian byte-order mark (written)
//   [Section]<CR LF>          a section; its name is trimmed
//   key=value<CR LF>          an entry: split at the first "=", both trimmed
//   text without "="<CR LF>   kept in its section, never matched as a key
//   <CR LF>                   after each section
//
// Read: a byte-order mark decides the encoding (FF FE UTF-16LE, FE FF
// UTF-16BE, EF BB BF UTF-8); without one the bytes are UTF-8 when valid,
// else GBK; malformed sequences read as U+FFFD. Lines end at CR LF, CR, LF
// or U+2028. Each line is trimmed (characters up to and including the
// space). Empty lines, lines beginning with ";" and lines before the first
// section are dropped. Section names and keys match without regard to case
// (SameText); of equal keys in a section, and of sections of one name, the
// last one counts. Texts are UTF-8. One thread at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qnutils {

class TTntMemIniFile {
public:
    TTntMemIniFile() = default;
    TTntMemIniFile(const TTntMemIniFile&) = delete;
    TTntMemIniFile& operator=(const TTntMemIniFile&) = delete;

    // Replaces the content with the file's bytes.
    void LoadFromBytes(std::string_view bytes);
    // The whole file as written: UTF-16LE with its mark, every line ending
    // in CR LF, each section followed by an empty line.
    std::string SaveToBytes() const;
    void Clear();

    bool SectionExists(std::string_view section) const;
    // The value of the key; nothing when the section or the key is missing
    // (a present key with an empty value gives an empty text).
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // The value read as an integer (StrToInt, "0x" allowed); `defaultValue`
    // when missing or unreadable.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
    // Replaces the key's line in place (it then reads "key=value" with the
    // key as given here), or appends it to the section, or appends the
    // section with it at the end of the file.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Removes the section (the last one of that name) with all its lines.
    void EraseSection(std::string_view section);

    // Section names in file order, duplicates included.
    std::vector<std::string> ReadSections() const;
    // The keys of the section in order (lines without "=" left out).
    std::vector<std::string> ReadSection(std::string_view section) const;

private:
    struct Line {
        std::string key;  // the whole text for a line without "="
        std::string value;
        bool hasValue = false;
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
        std::unordered_map<std::string, size_t> keys;  // upper-case key -> its last line
    };

    Section* FindSection(std::string_view name) const;
    Section& AddSection(std::string name);
    static void AddLine(Section& section, Line line);
    void ParseLine(std::string_view line, Section*& current);

    std::vector<std::unique_ptr<Section>> sections_;
    std::unordered_map<std::string, Section*> index_;  // upper-case name -> its last section
};

}  // namespace qnutils
