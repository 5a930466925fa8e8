/*
 * Encodes and decodes the version block format described in version_block.h, and answers path
 * queries on a parsed block. EncodeVersionBlock writes the magic, the counts and the
 * length-prefixed strings with PutLe16 and PutText. Parse walks the same layout through a Reader
 * that refuses any read past the end, and it rejects trailing bytes. Query splits a
 * "\StringFileInfo\<language>\<key>" path and searches the tables in order.
 */
#include "platform/version/version_block.h"

#include "platform/base/byte_order.h"
#include "platform/base/text.h"

#include <cstring>

namespace platform::version {
namespace {

constexpr uint8_t kMagic[4] = {'K', 'V', 'D', 'V'};
constexpr size_t kLanguageSize = 8;

// Exactly 8 hexadecimal digits in either case: "080403A8" and "080403a8" pass, while "080403A" and
// "080403AG" fail.
bool IsLanguage(std::string_view text) {
    if (text.size() != kLanguageSize) return false;
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!hex) return false;
    }
    return true;
}

// Writes the low 16 bits little-endian, so 0x1234 becomes 34 12; callers check first that the
// value fits.
void PutLe16(std::vector<uint8_t>& out, size_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Text over 65535 bytes is refused, because its length prefix has 16 bits; nothing is written when
// it fails.
bool PutText(std::vector<uint8_t>& out, std::string_view text) {
    if (text.size() > 0xFFFF) return false;
    PutLe16(out, text.size());
    out.insert(out.end(), text.begin(), text.end());
    return true;
}

// Reads forward through the block; every read checks what is left.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : bytes_(bytes), left_(size) {}
    // On success, points *at to the taken bytes and moves past them; on a shortage, neither the
    // position nor *at changes.
    bool Take(size_t count, const uint8_t** at) {
        if (count > left_) return false;
        *at = bytes_;
        bytes_ += count;
        left_ -= count;
        return true;
    }
    bool Le16(size_t* value) {
        const uint8_t* at;
        if (!Take(2, &at)) return false;
        *value = ReadLe16(at);
        return true;
    }
    bool Text(std::string* text) {
        size_t length;
        const uint8_t* at;
        if (!Le16(&length) || !Take(length, &at)) return false;
        text->assign(reinterpret_cast<const char*>(at), length);
        return true;
    }
    bool AtEnd() const { return left_ == 0; }

private:
    const uint8_t* bytes_;
    size_t left_;
};

}  // namespace

std::vector<uint8_t> EncodeVersionBlock(const std::vector<VersionStringTable>& tables) {
    // The magic is written before the count check, but every failure returns an empty vector, so a
    // partial block is never returned.
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    if (tables.size() > 0xFFFF) return {};
    PutLe16(out, tables.size());
    for (const VersionStringTable& table : tables) {
        if (!IsLanguage(table.language) || table.strings.size() > 0xFFFF) return {};
        out.insert(out.end(), table.language.begin(), table.language.end());
        PutLe16(out, table.strings.size());
        for (const auto& [key, value] : table.strings) {
            if (!PutText(out, key) || !PutText(out, value)) return {};
        }
    }
    return out;
}

std::optional<VersionBlock> VersionBlock::Parse(const uint8_t* bytes, size_t size) {
    // A null pointer or an input over kMaxVersionBlockSize is refused before any read.
    if (bytes == nullptr || size > kMaxVersionBlockSize) return std::nullopt;
    Reader reader(bytes, size);
    const uint8_t* magic;
    size_t tableCount;
    if (!reader.Take(sizeof kMagic, &magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0 ||
        !reader.Le16(&tableCount)) {
        return std::nullopt;
    }
    VersionBlock block;
    for (size_t t = 0; t < tableCount; ++t) {
        VersionStringTable table;
        const uint8_t* language;
        size_t stringCount;
        // Every count comes from the bytes themselves, but each read is bounded by what is left,
        // so a table count of 65535 in a short block fails at the first missing table.
        if (!reader.Take(kLanguageSize, &language) || !reader.Le16(&stringCount)) return std::nullopt;
        table.language.assign(reinterpret_cast<const char*>(language), kLanguageSize);
        if (!IsLanguage(table.language)) return std::nullopt;
        for (size_t s = 0; s < stringCount; ++s) {
            std::string key;
            std::string value;
            if (!reader.Text(&key) || !reader.Text(&value)) return std::nullopt;
            table.strings.emplace_back(std::move(key), std::move(value));
        }
        block.tables_.push_back(std::move(table));
    }
    // Bytes left after the last string make the whole block invalid.
    if (!reader.AtEnd()) return std::nullopt;
    return block;
}

std::optional<std::string> VersionBlock::Query(std::string_view path) const {
    // Example: "\StringFileInfo\080403a8\FileVersion" gives language "080403a8", which matches a
    // table "080403A8", and key "FileVersion". Only the first backslash after the prefix splits,
    // so a key may contain further backslashes.
    constexpr std::string_view kPrefix = "\\StringFileInfo\\";
    if (path.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    const std::string_view rest = path.substr(kPrefix.size());
    const size_t slash = rest.find('\\');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view language = rest.substr(0, slash);
    const std::string_view key = rest.substr(slash + 1);
    // Tables are searched in order, and a key missing from one matching table is still looked for
    // in later tables of the same language; the first match wins.
    for (const VersionStringTable& table : tables_) {
        if (!EqualsIgnoreAsciiCase(table.language, language)) continue;
        for (const auto& [k, v] : table.strings) {
            if (k == key) return v;
        }
    }
    return std::nullopt;
}

}  // namespace platform::version
