/*
 * Tests text decoding: AnsiToUtf8 keeps valid UTF-8 and reads anything else as GBK, giving U+FFFD
 * for a byte it cannot map. DecodeTextFile lets a byte order mark choose UTF-16 LE, UTF-16 BE or
 * UTF-8, and with no mark falls back to the same rule as AnsiToUtf8.
 */
#include "platform/base/ansi_text.h"
#include "platform/base/text.h"

#include <gtest/gtest.h>

namespace {

using platform::AnsiToUtf8;
using platform::DecodeTextFile;

// "录像中文" in GBK.
constexpr std::string_view kGbk = "\xC2\xBC\xCF\xF1\xD6\xD0\xCE\xC4";

TEST(AnsiText, ValidUtf8StaysAndEverythingElseIsGbk) {
    EXPECT_EQ(AnsiToUtf8(""), "");
    EXPECT_EQ(AnsiToUtf8("plain.exe"), "plain.exe");
    EXPECT_EQ(AnsiToUtf8("录像.exe"), "录像.exe");
    EXPECT_EQ(AnsiToUtf8(std::string(kGbk) + ".lng"), "录像中文.lng");
    // A lone lead byte at the end, and a byte GBK has no character for.
    EXPECT_EQ(AnsiToUtf8(std::string(kGbk) + "\xC2"), "录像中文\uFFFD");
    EXPECT_EQ(AnsiToUtf8("a\xFF" "b\xC2\xBC"), "a\uFFFDb录");
}

TEST(AnsiText, ByteOrderMarkDecidesTheEncoding) {
    const std::u16string wide = u"[config]\r\nsaverootpath=录像";
    std::string little = "\xFF\xFE";
    std::string big = "\xFE\xFF";
    // Each UTF-16 unit is split into two bytes: low byte first for little endian, high byte first
    // for big endian.
    for (char16_t unit : wide) {
        little += static_cast<char>(unit & 0xFF);
        little += static_cast<char>(unit >> 8);
        big += static_cast<char>(unit >> 8);
        big += static_cast<char>(unit & 0xFF);
    }
    EXPECT_EQ(DecodeTextFile(little), "[config]\r\nsaverootpath=录像");
    EXPECT_EQ(DecodeTextFile(big), "[config]\r\nsaverootpath=录像");
    // One odd trailing byte, half a UTF-16 unit, becomes U+FFFD.
    EXPECT_EQ(DecodeTextFile(little + "x"), "[config]\r\nsaverootpath=录像\uFFFD");
    EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBF录像"), "录像");
    // Marked as UTF-8, a bad byte is damage, not GBK.
    EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBF" "a\xC2\xBC\xCF"), "a\u00BC\uFFFD");
    // With no mark, bytes that are not valid UTF-8 are read as GBK.
    EXPECT_EQ(DecodeTextFile(std::string("x=") + std::string(kGbk)), "x=录像中文");
    EXPECT_EQ(DecodeTextFile(""), "");
}

TEST(AnsiText, Utf8Validity) {
    EXPECT_TRUE(platform::IsValidUtf8("录像 \xF0\x9F\x98\x80"));
    EXPECT_FALSE(platform::IsValidUtf8("\xC0\x80"));
    EXPECT_FALSE(platform::IsValidUtf8("\xE4\xB8"));
    EXPECT_FALSE(platform::IsValidUtf8("\xED\xA0\x80"));
}

}  // namespace
