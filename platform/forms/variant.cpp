/*
 * Turns a Variant into text by its alternative: integers through std::to_string, doubles through
 * FloatText, strings as they are, and empty as "".
 */
#include "platform/forms/variant.h"

#include <charconv>

namespace platform::forms {

std::string FloatText(double value) {
    char text[64];
    // 64 bytes is more than the longest shortest-form double needs, so to_chars does not run out
    // of room.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string Variant::Text() const {
    if (const auto* number = std::get_if<int64_t>(&value_)) return std::to_string(*number);
    if (const auto* number = std::get_if<double>(&value_)) return FloatText(*number);
    if (const auto* text = std::get_if<std::string>(&value_)) return *text;
    return std::string();
}

}  // namespace platform::forms
