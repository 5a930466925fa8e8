/*
 * Converts between UTF-8 lines and the little-endian UTF-16 bytes handed between launcher
 * instances. The 255-unit limit is checked only when encoding.
 */
#include "launcher/instance_params.h"

#include "platform/base/text.h"

namespace launcher {

std::string EncodeInstanceParams(const std::vector<std::string>& lines) {
    std::u16string text;
    for (const std::string& line : lines) text += platform::Utf8ToUtf16(line) + u"\r\n";
    // The limit counts UTF-16 units, including each CR LF. Two lines of 125 BMP characters (254
    // units) pass; two lines of 127 characters (258 units) do not.
    if (text.size() > kMaxInstanceParamsUnits) return {};
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::optional<std::vector<std::string>> DecodeInstanceParams(std::string_view bytes) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
    }
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        lines.push_back(platform::Utf16ToUtf8(std::u16string_view(text).substr(start, i - start)));
        // A CR followed directly by LF counts as one break, so "a\r\nb" gives two lines with no
        // empty line between them.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(platform::Utf16ToUtf8(std::u16string_view(text).substr(start)));
    return lines;
}

}  // namespace launcher
