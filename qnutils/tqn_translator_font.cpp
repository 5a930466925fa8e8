// The font value of the language file: six fields separated by ";" (name,
// colour, height, pitch, size, styles), as the class library writes
// delimited text, so names with spaces are quoted.
#include <array>
#include <string>
#include <vector>

#include "platform/forms/colors.h"
#include "platform/forms/delimited_text.h"
#include "platform/forms/int_text.h"
#include "platform/forms/tfont.h"
#include "qnutils/tqn_translator.h"

namespace qnutils {

using platform::forms::TFont;

namespace {

struct StyleName {
    uint32_t bit;
    const char* name;
};
constexpr std::array<StyleName, 4> kStyles = {{{platform::forms::fsBold, "Bold"},
                                               {platform::forms::fsItalic, "Italic"},
                                               {platform::forms::fsUnderline, "Underline"},
                                               {platform::forms::fsStrikeOut, "Strikeout"}}};

bool WithinFontPixels(int64_t height) {
    return height >= -platform::forms::kMaxFontPixels && height <= platform::forms::kMaxFontPixels;
}

}  // namespace

std::string TQNTranslator::FontToString(const TFont& font) {
    std::string styles;
    for (const StyleName& style : kStyles) {
        if ((font.Style() & style.bit) == 0) continue;
        if (!styles.empty()) styles += ",";
        styles += style.name;
    }
    return platform::forms::JoinDelimitedText({font.Name(), platform::forms::ColorToString(font.Color()),
                                               std::to_string(font.Height()),
                                               std::to_string(static_cast<int>(font.Pitch())),
                                               std::to_string(font.Size()), styles});
}

bool TQNTranslator::StringToFont(std::string_view text, TFont& font) {
    const std::vector<std::string> fields = platform::forms::SplitDelimitedText(text);
    if (fields.size() != 6) return false;
    font.SetName(fields[0]);
    const auto color = platform::forms::StringToColor(fields[1]);
    if (!color) return false;
    font.SetColor(*color);
    // A height or size beyond kMaxFontPixels is as bad as no number: a
    // language file comes with a package from outside.
    const auto height = platform::forms::StrToInt(fields[2]);
    if (!height || !WithinFontPixels(*height)) return false;
    font.SetHeight(*height);
    // Only the three pitches exist; another number is as bad as no number.
    const auto pitch = platform::forms::StrToInt(fields[3]);
    if (!pitch || *pitch < 0 || *pitch > 2) return false;
    font.SetPitch(static_cast<platform::forms::TFontPitch>(*pitch));
    const auto size = platform::forms::StrToInt(fields[4]);
    if (!size || !WithinFontPixels(platform::forms::MulDiv64(*size, platform::forms::kPixelsPerInch, 72))) return false;
    font.SetSize(*size);
    uint32_t style = 0;
    for (const StyleName& entry : kStyles) {
        if (fields[5].find(entry.name) != std::string::npos) style |= entry.bit;
    }
    font.SetStyle(style);
    return true;
}

}  // namespace qnutils
