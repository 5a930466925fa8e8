/*
 * Checks the UTF-8, UTF-16 and UTF-32 converters: well-formed text must round trip in every
 * direction, each malformed sequence must turn into one U+FFFD, and the ASCII-only
 * case-insensitive comparisons must match. The round trips run as a parameterised suite over Case
 * values.
 */
#include "platform/base/text.h"

#include <gtest/gtest.h>

namespace {

// One text spelled in all three encodings; the four conversions only agree if every field holds
// the same characters.
struct Case {
    std::string utf8;
    std::u16string utf16;
    std::u32string utf32;
};

class TextRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(TextRoundTrip, ConvertsBothWays) {
    EXPECT_EQ(platform::Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
    EXPECT_EQ(platform::Utf16ToUtf8(GetParam().utf16), GetParam().utf8);
    EXPECT_EQ(platform::Utf8ToUtf32(GetParam().utf8), GetParam().utf32);
    EXPECT_EQ(platform::Utf32ToUtf8(GetParam().utf32), GetParam().utf8);
}

// Cases cover empty text, ASCII, CJK with punctuation, a character outside the BMP that needs a
// UTF-16 surrogate pair and four UTF-8 bytes, and a two-byte UTF-8 letter.
INSTANTIATE_TEST_SUITE_P(Texts, TextRoundTrip,
                         ::testing::Values(Case{"", u"", U""}, Case{"abc", u"abc", U"abc"},
                                           Case{"正在缓冲...", u"正在缓冲...", U"正在缓冲..."},
                                           Case{"\xF0\x9F\x98\x80", u"\U0001F600", U"\U0001F600"},
                                           Case{"é", u"é", U"é"}));

TEST(Text, MalformedInputBecomesReplacementCharacters) {
    // The literal is split so the hex escape \xFF does not take the following b as another hex
    // digit.
    EXPECT_EQ(platform::Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    // The two bytes of an overlong form give a single replacement character, not one per byte.
    EXPECT_EQ(platform::Utf8ToUtf16("\xC0\x80"), u"\uFFFD");        // overlong
    EXPECT_EQ(platform::Utf8ToUtf16("\xE4\xB8"), u"\uFFFD");        // cut short
    EXPECT_EQ(platform::Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD");    // surrogate
    EXPECT_EQ(platform::Utf8ToUtf32("a\xFF" "b\xED\xA0\x80"), U"a\uFFFDb\uFFFD");
    // A lone high surrogate, and a low surrogate with no high one before it, each become the three
    // UTF-8 bytes of U+FFFD.
    EXPECT_EQ(platform::Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
    EXPECT_EQ(platform::Utf16ToUtf8(std::u16string(1, u'\xDC00') + u"x"), "\xEF\xBF\xBDx");
    // UTF-32 values that are surrogates or above 0x10FFFF are replaced as well.
    EXPECT_EQ(platform::Utf32ToUtf8(std::u32string{0xD800, U'a', 0x110000}), "\uFFFDa\uFFFD");
}

TEST(Text, AsciiCaseFolding) {
    EXPECT_TRUE(platform::StartsWithIgnoreAsciiCase("HTTP://host/a.kvd", "http://"));
    // A text shorter than the prefix never starts with it.
    EXPECT_FALSE(platform::StartsWithIgnoreAsciiCase("http:/", "http://"));
    EXPECT_TRUE(platform::EqualsIgnoreAsciiCase("Config", "CONFIG"));
    EXPECT_FALSE(platform::EqualsIgnoreAsciiCase("Config", "Confi"));
}

}  // namespace
