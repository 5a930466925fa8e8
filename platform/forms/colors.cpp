#include "platform/forms/colors.h"

#include <array>
#include <cstdio>

#include "platform/base/text.h"
#include "platform/forms/int_text.h"

namespace platform::forms {
namespace {

struct ColorName {
    TColor color;
    std::string_view name;
};

// In the class library's order: where two identifiers share a value, the
// first one names it.
constexpr std::array<ColorName, 52> kNames = {{
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
}};

// The system colours by index: a light classic desktop.
constexpr std::array<Rgb, 31> kSystemPalette = {{
    {200, 200, 200},  // scroll bar
    {0, 0, 0},        // background
    {153, 180, 209},  // active caption
    {191, 205, 219},  // inactive caption
    {240, 240, 240},  // menu
    {255, 255, 255},  // window
    {100, 100, 100},  // window frame
    {0, 0, 0},        // menu text
    {0, 0, 0},        // window text
    {0, 0, 0},        // caption text
    {180, 180, 180},  // active border
    {244, 247, 252},  // inactive border
    {171, 171, 171},  // application work space
    {51, 153, 255},   // highlight
    {255, 255, 255},  // highlight text
    {240, 240, 240},  // button face
    {160, 160, 160},  // button shadow
    {109, 109, 109},  // grey text
    {0, 0, 0},        // button text
    {67, 78, 84},     // inactive caption text
    {255, 255, 255},  // button highlight
    {105, 105, 105},  // 3D dark shadow
    {227, 227, 227},  // 3D light
    {0, 0, 0},        // info text
    {255, 255, 225},  // info background
    {0, 0, 0},        // (unused)
    {0, 102, 204},    // hot light
    {185, 209, 234},  // gradient active caption
    {215, 228, 242},  // gradient inactive caption
    {51, 153, 255},   // menu highlight
    {240, 240, 240},  // menu bar
}};

}  // namespace

std::string ColorToString(TColor color) {
    for (const ColorName& entry : kNames) {
        if (entry.color == color) return std::string(entry.name);
    }
    char text[16];
    std::snprintf(text, sizeof text, "$%.8X", static_cast<unsigned>(color));
    return text;
}

std::optional<TColor> StringToColor(std::string_view text) {
    for (const ColorName& entry : kNames) {
        if (EqualsIgnoreAsciiCase(entry.name, text)) return entry.color;
    }
    return StrToInt(text);
}

Rgb ColorToRgb(TColor color) {
    auto bits = static_cast<uint32_t>(color);
    if ((bits & 0xFF000000u) == 0xFF000000u) {
        const uint32_t index = bits & 0xFF;
        return index < kSystemPalette.size() ? kSystemPalette[index] : Rgb{};
    }
    return Rgb{static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16)};
}

}  // namespace platform::forms
