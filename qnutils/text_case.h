#pragma once
// Letter case for every text of the launcher: one mapping, Unicode's simple
// per-code-point upper-case mapping (ICU), the same in every locale and
// never changing a text's length in code points ("ß" stays "ß", "ä"
// becomes "Ä"). Texts are UTF-8; malformed bytes compare as U+FFFD.

#include <string>
#include <string_view>

namespace qnutils {

// The upper-case form of the text.
std::u32string UpperCaseCodePoints(std::string_view utf8);
std::string UpperCase(std::string_view utf8);

// Equal without regard to case: equal upper-case forms.
bool SameText(std::string_view a, std::string_view b);

}  // namespace qnutils
