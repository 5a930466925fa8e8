/*
 * Splits delimited text into fields and joins fields back into text. Split skips blanks (any byte
 * up to space) around fields and takes each field either quoted or bare. Join quotes the fields
 * that need it. For example, a, "b ""c""" , splits into a, b "c" and an empty field.
 */
#include "platform/forms/delimited_text.h"

namespace platform::forms {
namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter, char quote) {
    // The text ends at a NUL character, as the class library's did.
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    while (i < text.size()) {
        std::string field;
        // Inside quotes, blanks and delimiters are kept. A doubled quote stands for one quote, and
        // a lone quote ends the field; text right after it starts a new field.
        if (text[i] == quote) {
            for (++i; i < text.size(); ++i) {
                if (text[i] != quote) {
                    field += text[i];
                } else if (i + 1 < text.size() && text[i + 1] == quote) {
                    field += quote;
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            const size_t start = i;
            while (i < text.size() && static_cast<unsigned char>(text[i]) > ' ' && text[i] != delimiter) ++i;
            field.assign(text.substr(start, i - start));
        }
        fields.push_back(std::move(field));
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i < text.size() && text[i] == delimiter) {
            // A delimiter as the last character adds an empty final field. A delimiter before the
            // first field yields an empty first field from the bare-field branch.
            if (i + 1 == text.size()) fields.emplace_back();
            do {
                ++i;
            } while (i < text.size() && IsBlank(text[i]));
        }
    }
    return fields;
}

std::string JoinDelimitedText(const std::vector<std::string>& fields, char delimiter, char quote) {
    // A lone empty field is written as two quotes, because empty text would split into no fields
    // at all.
    if (fields.size() == 1 && fields[0].empty()) return std::string(2, quote);
    std::string text;
    for (size_t n = 0; n < fields.size(); ++n) {
        if (n > 0) text += delimiter;
        const std::string& field = fields[n];
        bool quoted = false;
        for (char c : field) {
            if (static_cast<unsigned char>(c) <= ' ' || c == quote || c == delimiter) quoted = true;
        }
        if (!quoted) {
            text += field;
            continue;
        }
        text += quote;
        for (char c : field) {
            if (c == quote) text += quote;
            text += c;
        }
        text += quote;
    }
    return text;
}

}  // namespace platform::forms
