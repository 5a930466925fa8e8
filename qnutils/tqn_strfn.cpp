/*
 * Gathers TQNStrfn's text helpers: a replace counted in code points, the "#"-code escaping of ini
 * values and its reverse, path and list helpers, random GUIDs from getrandom, and a decoder for
 * "#"-prefixed character codes. EscapeIniText and UnescapeIniText share kEscapes through EscapeAt,
 * the one place that decides what counts as an escape.
 */
#include "qnutils/tqn_strfn.h"

#include <sys/random.h>

#include <array>
#include <cerrno>

#include "platform/base/ansi_text.h"
#include "platform/base/text.h"
#include "platform/base/text_error.h"
#include "platform/com/guid.h"
#include "qnutils/text_case.h"

namespace qnutils {
namespace {

// Escape codes, each the decimal code of the character it stands for.
struct Escape {
    char character;
    std::string_view code;
};
// Codes are matched as prefixes in this order; none is a prefix of another, so the order does not
// change which one matches.
constexpr std::array<Escape, 5> kEscapes = {{{'\r', "13"}, {'\n', "10"}, {'=', "61"}, {' ', "32"}, {'#', "35"}}};

// Returns the entry whose code starts the text, or null; callers pass the text after a "#".
const Escape* EscapeAt(std::string_view text) {
    for (const Escape& escape : kEscapes) {
        if (text.starts_with(escape.code)) return &escape;
    }
    return nullptr;
}

}  // namespace

std::string TQNStrfn::StringReplace(std::string_view text, std::string_view oldPattern, std::string_view newPattern,
                                    ReplaceFlags flags) {
    // An empty pattern would match at every position, so the text is returned unchanged.
    if (oldPattern.empty()) return std::string(text);
    // Upper-case mapping keeps every code point in its place, so positions
    // found in the folded copies hold for the original.
    const std::u32string original = platform::Utf8ToUtf32(text);
    const std::u32string haystack = flags.ignoreCase ? UpperCaseCodePoints(text) : original;
    const std::u32string needle = flags.ignoreCase ? UpperCaseCodePoints(oldPattern) : platform::Utf8ToUtf32(oldPattern);
    const std::u32string replacement = platform::Utf8ToUtf32(newPattern);

    std::u32string result;
    size_t from = 0;
    for (;;) {
        // The search resumes past each match, so inserted text is never searched: replacing "a"
        // with "aa" in "aa" gives "aaaa".
        const size_t found = haystack.find(needle, from);
        if (found == std::u32string::npos) break;
        // Copies come from original, not haystack, so unmatched parts keep their case.
        result.append(original, from, found - from);
        result += replacement;
        from = found + needle.size();
        if (!flags.replaceAll) break;
    }
    result.append(original, from);
    return platform::Utf32ToUtf8(result);
}

std::string TQNStrfn::EscapeIniText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Each escape is "#" plus the decimal code: "a=b#13" becomes "a#61b#3513"; spaces are not
        // escaped here.
        switch (text[i]) {
            case '\r': out += "#13"; break;
            case '\n': out += "#10"; break;
            case '=': out += "#61"; break;
            // A "#" that would read as the start of an escape is escaped
            // itself; any other "#" stays, as files have always had it.
            case '#': out += EscapeAt(text.substr(i + 1)) != nullptr ? "#35" : "#"; break;
            default: out += text[i];
        }
    }
    return out;
}

std::string TQNStrfn::UnescapeIniText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A "#" followed by a known code becomes that character: "#3513" gives "#13", and "#32"
        // gives a space.
        const Escape* escape = text[i] == '#' ? EscapeAt(text.substr(i + 1)) : nullptr;
        if (escape == nullptr) {
            out += text[i];
        } else {
            out += escape->character;
            // Moves i onto the code's last digit; the loop's increment then steps past it.
            i += escape->code.size();
        }
    }
    return out;
}

std::string TQNStrfn::ExtractFileBaseName(std::string_view path) {
    // Only "/" separates; the last dot ends the name, so "archive.tar.gz" gives "archive.tar" and
    // ".bashrc" gives an empty text.
    const size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(name);
}

int32_t TQNStrfn::IndexOfText(std::string_view text, std::span<const std::string> texts, bool caseSensitive) {
    for (size_t i = 0; i < texts.size(); ++i) {
        if (caseSensitive ? texts[i] == text : SameText(texts[i], text)) return static_cast<int32_t>(i);
    }
    return -1;
}

std::string TQNStrfn::NewGuidString() {
    std::array<uint8_t, 16> bytes{};
    size_t got = 0;
    while (got < bytes.size()) {
        // getrandom may return fewer bytes than asked, so the loop collects until all 16 are
        // filled.
        const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        // An interrupted call is retried; any other failure, or a return of zero, throws.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw platform::TextError("getrandom failed");
        got += static_cast<size_t>(n);
    }
    platform::com::GUID guid;
    // Bytes 0 to 3 fill data1 most significant first: 12 34 56 78 give 0x12345678.
    guid.data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                 static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
    guid.data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    // Version 4 (random) in the third group, variant 10xx in the fourth.
    guid.data3 = static_cast<uint16_t>(((bytes[6] & 0x0F) | 0x40) << 8 | bytes[7]);
    // Byte 8 of 0xFF becomes 0xBF, its top two bits forced to 10; bytes 9 to 15 follow unchanged.
    guid.data4[0] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    for (size_t i = 1; i < guid.data4.size(); ++i) guid.data4[i] = bytes[8 + i];
    return platform::com::ToString(guid);
}

std::string TQNStrfn::DecodeCharCodes(std::string_view text) {
    // Text not starting with "#" is read as 8-bit text and converted whole.
    if (!text.starts_with('#')) return platform::AnsiToUtf8(text);
    std::u16string units;
    size_t start = 1;
    for (;;) {
        // Each item runs to the next "#" or the end: "#72#105" yields codes 72 and 105, "Hi".
        const size_t end = std::min(text.find('#', start), text.size());
        const std::string_view item = text.substr(start, end - start);
        // An empty item, as in "#" or "#65#", makes the whole text fall back to the 8-bit
        // conversion.
        if (item.empty()) return platform::AnsiToUtf8(text);
        uint32_t code = 0;
        for (char digit : item) {
            // Stopping above 65535 also keeps the sum from overflowing.
            if (digit < '0' || digit > '9' || code > 0xFFFF) return platform::AnsiToUtf8(text);
            code = code * 10 + static_cast<uint32_t>(digit - '0');
        }
        // Catches a value above 65535 reached on the last digit: "#70000" reaches 70000 after five
        // digits and falls back.
        if (code > 0xFFFF) return platform::AnsiToUtf8(text);
        // Each code is one UTF-16 unit, so a character beyond U+FFFF is given as its two surrogate
        // codes, such as "#55357#56832".
        units += static_cast<char16_t>(code);
        if (end == text.size()) break;
        start = end + 1;
    }
    return platform::Utf16ToUtf8(units);
}

}  // namespace qnutils
