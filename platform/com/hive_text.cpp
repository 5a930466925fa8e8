/*
 * Reads and writes hive text: a header line, then one "[path]" section per key followed by its @=
 * or "name"= values, each text quoted with \\, \" and \xHH escapes. ParseHive walks the lines,
 * making keys through ReadSection and filling the current key through ReadValue, and counts keys
 * and values against kMaxHiveEntries as it goes. FormatHive writes the tree depth first through
 * AppendKey, which counts the same way, so any text it returns stays within the parser's bounds.
 */
#include "platform/com/hive_text.h"

#include <charconv>
#include <vector>

#include "platform/com/registry_names.h"

namespace platform::com {
namespace {

void AppendQuoted(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (IsControlByte(c)) {
            out += "\\x";
            // The high nibble is written first, then the low one: byte 0x0A becomes \x0A.
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

// Reads a quoted text at the start of `line` and moves past it. Escapes:
// \\ \" and \xHH; a raw control character or any other escape is an error.
std::optional<std::string> ReadQuoted(std::string_view& line) {
    // `line` is advanced only on success; on every failure it is left as given.
    if (line.empty() || line.front() != '"') return std::nullopt;
    std::string text;
    size_t at = 1;
    while (at < line.size()) {
        const char c = line[at];
        if (c == '"') {
            line.remove_prefix(at + 1);
            return text;
        }
        if (IsControlByte(c)) return std::nullopt;
        if (c != '\\') {
            text += c;
            ++at;
            continue;
        }
        if (at + 1 >= line.size()) return std::nullopt;
        const char escaped = line[at + 1];
        if (escaped == '\\' || escaped == '"') {
            text += escaped;
            at += 2;
        } else if (escaped == 'x' && at + 4 <= line.size()) {
            unsigned value = 0;
            const char* begin = line.data() + at + 2;
            const auto [stop, error] = std::from_chars(begin, begin + 2, value, 16);
            if (error != std::errc() || stop != begin + 2) return std::nullopt;
            text += static_cast<char>(value);
            at += 4;
        } else {
            return std::nullopt;
        }
    }
    // This is reached when the closing quote is missing.
    return std::nullopt;
}

// `[path]`: the key, made with the keys above it; each key made counts in
// `entries`. The key itself must be new: a well-formed file gives each key
// one section, parents first.
RegistryKey* ReadSection(RegistryKey& root, std::string_view line, size_t& entries) {
    if (line.size() < 2 || line.back() != ']') return nullptr;
    const auto path = SplitKeyPath(line.substr(1, line.size() - 2));
    if (!path || path->empty()) return nullptr;
    RegistryKey* key = &root;
    // Each parent that does not exist yet is counted before EnsureSubkey makes it. For `[A\B\C]`
    // in an empty tree, A and B add two, and C adds one more below.
    for (size_t i = 0; i + 1 < path->size(); ++i) {
        if (!key->Subkey((*path)[i])) ++entries;
        key = &key->EnsureSubkey((*path)[i]);
    }
    // `[A\B]` followed by `[A]` fails here, because A was already made as a parent.
    if (key->Subkey(path->back())) return nullptr;
    ++entries;
    return &key->EnsureSubkey(path->back());
}

// `@="text"` or `"name"="text"`, nothing after it.
bool ReadValue(RegistryKey& key, std::string_view line) {
    std::string name;
    if (line.starts_with('@')) {
        line.remove_prefix(1);
    } else {
        auto quoted = ReadQuoted(line);
        // The default value is spelled "@" only, so each value has one form.
        if (!quoted || quoted->empty()) return false;
        name = std::move(*quoted);
    }
    if (!line.starts_with('=')) return false;
    line.remove_prefix(1);
    const auto text = ReadQuoted(line);
    if (!text || !line.empty()) return false;
    // Validity is checked on the decoded text, and a name already in the key is refused; every
    // failure returns before SetValue, so nothing is stored.
    if (!IsValidValueName(name) || !IsValidValueText(*text) || key.Value(name)) return false;
    key.SetValue(name, *text);
    return true;
}

void AppendKey(std::string& out, const RegistryKey& key, std::string& path, size_t& entries) {
    // Adds one for the key's section plus one per value, which matches how ParseHive counts them.
    entries += 1 + key.Values().size();
    const size_t parentLength = path.size();
    // `path` is shared down the recursion: the name is appended here and cut back to the parent's
    // length at the end, so siblings start from their parent's path, e.g. "A" then "A\B".
    if (!path.empty()) path += '\\';
    path += key.Name();
    out += '[';
    out += path;
    out += "]\n";
    for (const auto& [name, text] : key.Values()) {
        if (name.empty()) {
            out += '@';
        } else {
            AppendQuoted(out, name);
        }
        out += '=';
        AppendQuoted(out, text);
        out += '\n';
    }
    for (const RegistryKey& subkey : key.Subkeys()) AppendKey(out, subkey, path, entries);
    path.resize(parentLength);
}

}  // namespace

std::optional<RegistryKey> ParseHive(std::string_view text) {
    if (text.size() > kMaxHiveBytes) return std::nullopt;
    RegistryKey root;
    RegistryKey* section = nullptr;
    size_t entries = 0;
    bool header = true;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (header) {
            // The first line must match the header exactly, so even a blank line before it fails.
            if (line != kHiveHeader) return std::nullopt;
            header = false;
        } else if (line.empty()) {
            continue;
        } else if (line.front() == '[') {
            section = ReadSection(root, line, entries);
            if (!section) return std::nullopt;
        } else if (!section || !ReadValue(*section, line)) {
            return std::nullopt;
        } else {
            ++entries;
        }
        // The limit is checked after each line, so an overlong file stops at the first line past
        // the bound.
        if (entries > kMaxHiveEntries) return std::nullopt;
    }
    if (header) return std::nullopt;
    return root;
}

std::optional<std::string> FormatHive(const RegistryKey& root) {
    // The root has no section and its values are not written. ParseHive never gives the root
    // values either, because every value must follow a section.
    std::string out(kHiveHeader);
    out += '\n';
    std::string path;
    size_t entries = 0;
    for (const RegistryKey& key : root.Subkeys()) AppendKey(out, key, path, entries);
    // The finished text is checked against the same limits ParseHive applies.
    if (out.size() > kMaxHiveBytes || entries > kMaxHiveEntries) return std::nullopt;
    return out;
}

}  // namespace platform::com
