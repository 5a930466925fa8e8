#include "platform/base/ansi_text.h"

#include "platform/base/iconv_converter.h"
#include "platform/base/text.h"

namespace platform {
namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// UTF-16 bytes in the given order; an odd last byte is a cut-short unit.
std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<uint8_t>(bytes[i]);
        const auto second = static_cast<uint8_t>(bytes[i + 1]);
        units += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    std::string text = Utf16ToUtf8(units);
    if (bytes.size() % 2 != 0) text += kReplacementUtf8;
    return text;
}

// Valid UTF-8 with every malformed sequence replaced by U+FFFD.
std::string SanitisedUtf8(std::string_view bytes) { return Utf16ToUtf8(Utf8ToUtf16(bytes)); }

}  // namespace

std::string AnsiToUtf8(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    IconvConverter gbk("UTF-8", "GBK");
    // Without glibc's GBK module the text can only be read as damaged UTF-8.
    if (!gbk.Valid()) return SanitisedUtf8(bytes);
    return gbk.Convert(bytes, kReplacementUtf8);
}

std::string DecodeTextFile(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return Utf16BytesToUtf8(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return Utf16BytesToUtf8(bytes.substr(2), true);
    if (bytes.starts_with("\xEF\xBB\xBF")) return SanitisedUtf8(bytes.substr(3));
    return AnsiToUtf8(bytes);
}

}  // namespace platform
