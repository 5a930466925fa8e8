#pragma once
// TQNStrfn: the launcher's text operations. Class operations only; texts are
// UTF-8 unless an operation says otherwise. "Without regard to case" means
// SameText (text_case.h) throughout.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qnutils {

class TQNStrfn {
public:
    TQNStrfn() = delete;

    struct ReplaceFlags {
        bool replaceAll = false;  // every occurrence, else the first
        bool ignoreCase = false;
    };
    // Replaces the first or every occurrence of `oldPattern` (anywhere, not
    // only whole words), scanning left to right past each replacement. An
    // empty pattern replaces nothing.
    static std::string StringReplace(std::string_view text, std::string_view oldPattern, std::string_view newPattern,
                                     ReplaceFlags flags);

    // The escapes of the language file: CR as "#13", LF as "#10", "=" as
    // "#61", and a "#" whose following text begins with 13, 10, 61, 32 or 35
    // as "#35", so that UnescapeIniText(EscapeIniText(t)) == t for every t.
    static std::string EscapeIniText(std::string_view text);
    // One left-to-right pass turning "#13", "#10", "#61", "#32" and "#35"
    // into CR, LF, "=", space and "#"; every other "#" stays.
    static std::string UnescapeIniText(std::string_view text);

    // The file name after the last "/", without its last extension
    // ("/a/b.tar.gz" gives "b.tar").
    static std::string ExtractFileBaseName(std::string_view path);

    // Index of the first element equal to `text` (exactly, or without
    // regard to case), -1 when none.
    static int32_t IndexOfText(std::string_view text, std::span<const std::string> texts, bool caseSensitive);

    // A new random GUID (version 4, from the kernel's random source) in
    // registry form: "{" 8-4-4-4-12 upper-case hexadecimal digits "}", 38
    // characters. Throws platform::TextError when the kernel gives no
    // random bytes.
    static std::string NewGuidString();

    // Decodes an 8-bit text of character codes, "#27979#35797" giving
    // "测试": every item after a "#" must be a decimal number from 0 to
    // 65535, a UTF-16 unit. A text that does not begin with "#", or that has
    // any item that is not such a number (empty, signed, too large), comes
    // back unchanged (as UTF-8, platform::AnsiToUtf8).
    static std::string DecodeCharCodes(std::string_view text);
};

}  // namespace qnutils
