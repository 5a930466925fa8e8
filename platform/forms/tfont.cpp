/*
 * Implements the font's properties and the rounding arithmetic between pixel Height and point Size
 * at 96 pixels per inch. Each setter stores a changed value and calls Changed, which runs OnChange
 * when one is set; Assign copies all fields at once and sends a single notice. MulDiv multiplies
 * two values and divides by a third in 64 bits, rounding half away from zero.
 */
#include "platform/forms/tfont.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "platform/forms/property_builders.h"

namespace platform::forms {

const EnumInfo kFontPitchNames{"TFontPitch", {"fpDefault", "fpVariable", "fpFixed"}};
const EnumInfo kFontStyleNames{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};

int64_t MulDiv64(int32_t a, int32_t b, int32_t c) {
    // Two 32-bit values always fit in 64 bits when multiplied, so the product cannot overflow.
    const int64_t product = static_cast<int64_t>(a) * b;
    int64_t quotient = product / c;
    const int64_t remainder = product % c;
    // Rounds half away from zero: 7*3/2 is 10 remainder 1, and 2*1 >= 2 gives 11; -7*3/2 is -10
    // remainder -1, the signs differ, so it gives -11.
    if (2 * std::llabs(remainder) >= std::llabs(static_cast<int64_t>(c))) quotient += ((product < 0) != (c < 0)) ? -1 : 1;
    return quotient;
}

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    // A zero divisor returns -1 before MulDiv64, which must not be given c = 0.
    if (c == 0) return -1;
    const int64_t quotient = MulDiv64(a, b, c);
    // The 64-bit result can exceed 32 bits, for example INT32_MAX*2/1, and that also returns -1.
    if (quotient < std::numeric_limits<int32_t>::min() || quotient > std::numeric_limits<int32_t>::max()) return -1;
    return static_cast<int32_t>(quotient);
}

const ClassInfo& TFont::StaticClassInfo() {
    static const ClassInfo info(
        "TFont", &Persistent::StaticClassInfo(),
        {
            AccessorProperty<TFont>("Charset", PropKind::Integer, &TFont::Charset, &TFont::SetCharset),
            AccessorProperty<TFont>("Color", PropKind::Integer, &TFont::Color, &TFont::SetColor),
            AccessorProperty<TFont>("Height", PropKind::Integer, &TFont::Height, &TFont::SetHeight),
            AccessorProperty<TFont>("Name", PropKind::String, &TFont::Name,
                                    [](TFont& font, std::string name) { font.SetName(std::move(name)); }),
            AccessorProperty<TFont>("Pitch", PropKind::Enumeration, &TFont::Pitch, &TFont::SetPitch, &kFontPitchNames),
            AccessorProperty<TFont>("Size", PropKind::Integer, &TFont::Size, &TFont::SetSize),
            AccessorProperty<TFont>("Style", PropKind::Set, &TFont::Style, &TFont::SetStyle, &kFontStyleNames),
        });
    return info;
}

void TFont::Assign(const Persistent& source) {
    // Any source other than a TFont is passed to the base Assign.
    const auto* font = dynamic_cast<const TFont*>(&source);
    if (font == nullptr) {
        Persistent::Assign(source);
        return;
    }
    name_ = font->name_;
    color_ = font->color_;
    height_ = font->height_;
    pitch_ = font->pitch_;
    style_ = font->style_;
    charset_ = font->charset_;
    // One notice after all fields are set, so a listener sees the whole new font once rather than
    // six partial changes.
    Changed();
}

void TFont::SetName(std::string name) {
    if (name.empty() || name == name_) return;  // an empty name keeps the font, as the class library did
    name_ = std::move(name);
    Changed();
}

void TFont::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    Changed();
}

void TFont::SetHeight(int32_t height) {
    if (height == height_) return;
    height_ = height;
    Changed();
}

// Example: Height -11 gives MulDiv(-11, 72, 96) = -8, so Size is 8; a positive cell height gives a
// negative Size.
int32_t TFont::Size() const { return -MulDiv(height_, 72, kPixelsPerInch); }

void TFont::SetSize(int32_t points) {
    // Example: 8 points gives 768/72 = 10 remainder 48, rounded up to 11, so Height becomes -11,
    // matching the default.
    const int64_t height = -MulDiv64(points, kPixelsPerInch, 72);
    // Clamped from -INT32_MAX rather than INT32_MIN, so the height's magnitude always fits 32
    // bits.
    SetHeight(static_cast<int32_t>(std::clamp<int64_t>(height, -std::numeric_limits<int32_t>::max(),
                                                       std::numeric_limits<int32_t>::max())));
}

void TFont::SetPitch(TFontPitch pitch) {
    if (pitch == pitch_) return;
    pitch_ = pitch;
    Changed();
}

void TFont::SetStyle(uint32_t style) {
    // Bits outside the four styles are dropped before comparing, so 0x13 stores 3.
    style &= fsBold | fsItalic | fsUnderline | fsStrikeOut;
    if (style == style_) return;
    style_ = style;
    Changed();
}

void TFont::SetCharset(int32_t charset) {
    if (charset == charset_) return;
    charset_ = charset;
    Changed();
}

bool TFont::operator==(const TFont& other) const {
    // Compares every field except OnChange, so fonts with different listeners are still equal.
    return name_ == other.name_ && color_ == other.color_ && height_ == other.height_ && pitch_ == other.pitch_ &&
           style_ == other.style_ && charset_ == other.charset_;
}

void TFont::Changed() {
    if (OnChange) OnChange();
}

}  // namespace platform::forms
