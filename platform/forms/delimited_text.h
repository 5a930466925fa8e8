#pragma once
// The class library's delimited text of a string list (DelimitedText), which
// the launcher's font values are written in.

#include <string>
#include <string_view>
#include <vector>

namespace platform::forms {

// Splits the text into fields. A field that begins with the quote character
// runs to the matching quote (doubled quotes inside stand for one, a missing
// closing quote takes the rest); any other field runs to a delimiter or to a
// character up to and including the space, so white space outside quotes
// separates too. White space after a field is skipped. A delimiter at the
// very end of the text gives a final empty field. An empty text has none;
// a NUL character ends the text.
std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter = ';', char quote = '"');

// Joins the fields with the delimiter. A field holding a character up to and
// including the space, the quote or the delimiter is enclosed in quotes
// with inner quotes doubled. A single empty field is written as two quotes.
std::string JoinDelimitedText(const std::vector<std::string>& fields, char delimiter = ';', char quote = '"');

}  // namespace platform::forms
