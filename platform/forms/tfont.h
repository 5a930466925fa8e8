#pragma once
// TFont: a control's font, at 96 pixels per inch. Height is in pixels
// (negative for a character height, positive for a cell height); Size in
// points follows from it and sets it (Height = -Size * 96 / 72, rounded,
// computed in 64 bits and held within the 32-bit range).
// Publishes Charset, Color, Height, Name (an 8-bit text), Pitch, Size and
// Style. Whoever shows the font sets OnChange to hear of every change.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/forms/colors.h"
#include "platform/forms/enum_info.h"
#include "platform/forms/persistent.h"

namespace platform::forms {

enum class TFontPitch { fpDefault, fpVariable, fpFixed };
extern const EnumInfo kFontPitchNames;

// Bits of Style.
enum TFontStyle : uint32_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
extern const EnumInfo kFontStyleNames;

inline constexpr int kPixelsPerInch = 96;
// The largest font height anything shows, in pixels (both signs): far above
// any real form's font, far below what makes a text renderer crawl.
inline constexpr int32_t kMaxFontPixels = 2048;
inline constexpr int32_t ANSI_CHARSET = 0;
inline constexpr int32_t DEFAULT_CHARSET = 1;

class TFont : public Persistent {
public:
    TFont() = default;

    static const ClassInfo& StaticClassInfo();
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    // Copies every field from another TFont (one change notice); other
    // sources raise the assign error.
    void Assign(const Persistent& source) override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    int32_t Height() const { return height_; }
    void SetHeight(int32_t height);
    int32_t Size() const;
    void SetSize(int32_t points);
    TFontPitch Pitch() const { return pitch_; }
    void SetPitch(TFontPitch pitch);
    uint32_t Style() const { return style_; }
    void SetStyle(uint32_t style);
    int32_t Charset() const { return charset_; }
    void SetCharset(int32_t charset);

    bool operator==(const TFont& other) const;

    std::function<void()> OnChange;

private:
    void Changed();

    std::string name_ = "MS Sans Serif";
    TColor color_ = clWindowText;
    int32_t height_ = -11;
    TFontPitch pitch_ = TFontPitch::fpDefault;
    uint32_t style_ = 0;
    int32_t charset_ = DEFAULT_CHARSET;
};

// a * b / c rounded half away from zero, as the platform's MulDiv: -1 when
// c is 0 or the result does not fit 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);
// The same in 64 bits, where a 32-bit a, b and c always fit; c must not be 0.
int64_t MulDiv64(int32_t a, int32_t b, int32_t c);

}  // namespace platform::forms
