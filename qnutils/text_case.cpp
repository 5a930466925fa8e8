/*
 * Upper-cases text one code point at a time with ICU's u_toupper; UpperCase and SameText both go
 * through UpperCaseCodePoints, so they share one mapping.
 */
#include "qnutils/text_case.h"

#include <unicode/uchar.h>

#include "platform/base/text.h"

namespace qnutils {

std::u32string UpperCaseCodePoints(std::string_view utf8) {
    std::u32string text = platform::Utf8ToUtf32(utf8);
    for (char32_t& c : text) c = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
    return text;
}

std::string UpperCase(std::string_view utf8) { return platform::Utf32ToUtf8(UpperCaseCodePoints(utf8)); }

bool SameText(std::string_view a, std::string_view b) { return UpperCaseCodePoints(a) == UpperCaseCodePoints(b); }

}  // namespace qnutils
