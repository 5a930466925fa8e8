// The class library's conversions the language files rely on: integers,
// delimited text, colours and font sizes at 96 pixels per inch.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/forms/colors.h"
#include "platform/forms/delimited_text.h"
#include "platform/forms/int_text.h"
#include "platform/forms/tcontrol.h"
#include "platform/forms/tfont.h"

namespace {

using namespace platform::forms;

struct IntCase {
    const char* text;
    std::optional<int32_t> value;
};

TEST(StrToInt, ReadsDecimalAndHexadecimalWithinThirtyTwoBits) {
    const IntCase cases[] = {
        {"0", 0},           {"-11", -11},        {"+8", 8},          {"  42", 42},
        {"$00FF8000", 0x00FF8000}, {"0x1F", 31}, {"x10", 16},        {"$FF000008", static_cast<int32_t>(0xFF000008)},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt}, {"$100000000", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt},
        {"12 ", std::nullopt}, {"1e3", std::nullopt}, {"0x", std::nullopt}, {"abc", std::nullopt},
    };
    for (const IntCase& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    EXPECT_EQ(StrToIntDef("bad", 5), 5);
}

struct SplitCase {
    const char* text;
    std::vector<std::string> fields;
};

TEST(DelimitedText, SplitsLikeTheClassLibrary) {
    const SplitCase cases[] = {
        {"Tahoma;clWindowText;-11;0;8;", {"Tahoma", "clWindowText", "-11", "0", "8", ""}},
        {"\"MS Sans Serif\";x", {"MS Sans Serif", "x"}},
        {"MS Sans Serif;x", {"MS", "Sans", "Serif", "x"}},  // blanks outside quotes separate
        {"\"say \"\"hi\"\"\";", {"say \"hi\"", ""}},
        {"\"open;end", {"open;end"}},  // a missing closing quote takes the rest
        {"a;;b", {"a", "", "b"}},
        {"a; ", {"a"}},  // only a delimiter at the very end adds a field
        {"  ", {}},
        {"", {}},
    };
    for (const SplitCase& c : cases) EXPECT_EQ(SplitDelimitedText(c.text), c.fields) << c.text;
    EXPECT_EQ(SplitDelimitedText(std::string_view("a\0;b", 4)), std::vector<std::string>{"a"});
}

TEST(DelimitedText, JoinQuotesWhatWouldSplitAndReadsBack) {
    const std::vector<std::string> fields{"MS Sans Serif", "a;b", "say \"x\"", "tab\there", "plain", ""};
    const std::string joined = JoinDelimitedText(fields);
    EXPECT_EQ(joined, "\"MS Sans Serif\";\"a;b\";\"say \"\"x\"\"\";\"tab\there\";plain;");
    EXPECT_EQ(SplitDelimitedText(joined), fields);
    EXPECT_EQ(JoinDelimitedText({""}), "\"\"");
}

TEST(Colors, IdentifiersElseDollarAndEightDigits) {
    EXPECT_EQ(ColorToString(clWindowText), "clWindowText");
    EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
    EXPECT_EQ(ColorToString(clRed), "clRed");
    EXPECT_EQ(ColorToString(clSilver), "clSilver");
    EXPECT_EQ(ColorToString(0x00FF8000), "$00FF8000");
    EXPECT_EQ(ColorToString(0x12AB34CD), "$12AB34CD");
    EXPECT_EQ(StringToColor("clwindowtext"), clWindowText);
    EXPECT_EQ(StringToColor("$00FF8000"), 0x00FF8000);
    EXPECT_EQ(StringToColor("255"), clRed);
    EXPECT_EQ(StringToColor("clNoSuchColour"), std::nullopt);
    EXPECT_EQ(ColorToRgb(clRed), (Rgb{255, 0, 0}));
    EXPECT_EQ(ColorToRgb(clWindowText), (Rgb{0, 0, 0}));
    EXPECT_EQ(ColorToRgb(clBtnFace), (Rgb{240, 240, 240}));
}

TEST(TFont, SizeAndHeightAtNinetySixPixelsPerInch) {
    TFont font;
    int changes = 0;
    font.OnChange = [&] { ++changes; };
    font.SetSize(8);
    EXPECT_EQ(font.Height(), -11);
    font.SetHeight(-13);
    EXPECT_EQ(font.Size(), 10);
    font.SetSize(12);
    EXPECT_EQ(font.Height(), -16);
    font.SetHeight(16);  // a cell height gives a negative size, as it always did
    EXPECT_EQ(font.Size(), -12);
    EXPECT_EQ(changes, 3);  // 8 points is the height it had: no change
    font.SetName("");  // an empty name keeps the font
    EXPECT_EQ(font.Name(), "MS Sans Serif");
    EXPECT_EQ(MulDiv(-11, 72, 96), -8);
    EXPECT_EQ(MulDiv(3, 1, 2), 2);
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
}

// Sizes and heights at the ends of 32 bits (a language file can give any):
// computed without overflow, and no back end is asked for more than
// kMaxFontPixels.
TEST(TFont, ExtremeSizesStayWithinRangeAndBackEndsGetAtMostTheLargestFont) {
    EXPECT_EQ(MulDiv(INT32_MAX, 96, 72), -1);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    EXPECT_EQ(MulDiv64(INT32_MIN, 96, 72), -2863311531);
    const int32_t sizes[] = {INT32_MAX, INT32_MIN, 1610612736, -1610612736, 100000};
    for (const int32_t points : sizes) {
        TFont font;
        font.SetSize(points);
        EXPECT_EQ(font.Height() < 0, points > 0) << points;
        EXPECT_EQ(PeerFontOf(font).pixelHeight, kMaxFontPixels) << points;
    }
    TFont font;
    font.SetHeight(INT32_MIN);
    EXPECT_EQ(PeerFontOf(font).pixelHeight, kMaxFontPixels);
    font.SetHeight(-11);
    EXPECT_EQ(PeerFontOf(font).pixelHeight, 11);
}

}  // namespace
