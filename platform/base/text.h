#pragma once
// UTF-8 <-> UTF-16 conversion. Text is UTF-8 inside the code; UTF-16 appears
// only where bytes are fixed (COM strings, UTF-16 files, wire payloads).
// Malformed input never fails: each bad sequence becomes U+FFFD.

#include <string>
#include <string_view>

namespace platform {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// The code points of the text (what a font draws glyph by glyph).
std::u32string Utf8ToUtf32(std::string_view utf8);
// Code points above U+10FFFF and surrogates become U+FFFD.
std::string Utf32ToUtf8(std::u32string_view utf32);
// True when every byte belongs to a well-formed UTF-8 sequence.
bool IsValidUtf8(std::string_view text);

// ASCII-only case folding, for protocol and key comparisons.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreAsciiCase(std::string_view text, std::string_view prefix);

}  // namespace platform
