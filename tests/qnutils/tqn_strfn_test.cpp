/*
 * Checks the string helpers against tables of inputs and expected results: pattern replacement,
 * the escaping of INI values and its inverse, file base names, lookup of a text in a list, random
 * GUID strings, decoding of "#number" character codes, and positions counted in UTF-16 units. Most
 * tests loop over a const array of cases and stream the input into each expectation, so a failure
 * names its row. The escape tests check both directions on every row. One test builds every short
 * text over the escapes' own characters, so the round trip is shown beyond the listed examples.
 */
#include "qnutils/tqn_strfn.h"
#include "qnutils/qn_sys_utils.h"

#include <gtest/gtest.h>

#include <regex>
#include <unordered_set>

namespace {

using qnutils::TQNStrfn;

// One row of the replace table: the input, the pattern to find, its replacement, the flags, and
// the expected result. Designated initializers in the rows set only the flags they name.
struct ReplaceCase {
    std::string text, oldPattern, newPattern;
    TQNStrfn::ReplaceFlags flags;
    std::string expected;
};

TEST(TQNStrfn, StringReplace) {
    // Trace of the first rows: case-sensitively only the lowercase "x" at index 3 matches, so
    // "aXb-cX" results with or without replaceAll. With ignoreCase alone the first match is the
    // "X" at index 1. Case folding covers non-ASCII letters ("Ä" matches "ä"), but "straße" does
    // not match "STRASSE", so no length-changing mapping is applied. An empty pattern or an empty
    // text leaves the text as it is.
    const ReplaceCase cases[] = {
        {"aXbxcX", "x", "-", {}, "aXb-cX"},
        {"aXbxcX", "x", "-", {.replaceAll = true}, "aXb-cX"},
        {"aXbxcX", "x", "-", {.ignoreCase = true}, "a-bxcX"},
        {"aXbxcX", "x", "-", {.replaceAll = true, .ignoreCase = true}, "a-b-c-"},
        // Anywhere, not only whole words; the scan goes on after the
        // replacement, so it is not replaced again.
        {"foobar", "o", "oo", {.replaceAll = true}, "foooobar"},
        {"Straße STRASSE", "straße", "S", {.replaceAll = true, .ignoreCase = true}, "S STRASSE"},
        {"Ärger ärger", "ä", "a", {.replaceAll = true, .ignoreCase = true}, "arger arger"},
        {"abc", "", "x", {.replaceAll = true}, "abc"},
        {"", "a", "x", {.replaceAll = true}, ""},
    };
    // Several rows share text and pattern, so the message prints both flags to tell them apart.
    for (const ReplaceCase& c : cases) {
        EXPECT_EQ(TQNStrfn::StringReplace(c.text, c.oldPattern, c.newPattern, c.flags), c.expected)
            << c.text << " / " << c.oldPattern << " all=" << c.flags.replaceAll << " case=" << c.flags.ignoreCase;
    }
}

// Each row is a plain text and its stored form. "=", CR and LF become "#61", "#13" and "#10". A
// "#" that begins one of the codes becomes "#35", so "#13" is stored as "#3513". Any other "#" is
// kept, which is why "##13" escapes only its second "#" and "#\r" becomes "##13".
TEST(TQNStrfn, IniEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"a=b\r\nc", "a#61b#13#10c"},
        {"x = y\n", "x #61 y#10"},
        // A typed escape keeps its characters: its "#" is escaped itself.
        {"#13", "#3513"},
        {"#35", "#3535"},
        {"line#10end", "line#3510end"},
        // Any other "#" stays as files have always had it.
        {"#1", "#1"},
        {"C# #", "C# #"},
        {"##13", "##3513"},
        {"#\r", "##13"},
    };
    // Each row must escape to its second text and unescape back to its first, so both functions
    // are checked on the same data.
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(TQNStrfn::EscapeIniText(text), escaped) << text;
        EXPECT_EQ(TQNStrfn::UnescapeIniText(escaped), text) << escaped;
    }
    // What files hold: the four escapes, "#32" included.
    EXPECT_EQ(TQNStrfn::UnescapeIniText("#32two#32#61#13#10#"), " two =\r\n#");
    // "#3" is no complete code, so it passes through unchanged.
    EXPECT_EQ(TQNStrfn::UnescapeIniText("#3"), "#3");
}

// Every text of up to five characters over the characters the escapes are
// made of comes back unchanged.
TEST(TQNStrfn, IniEscapesRoundTripEveryShortText) {
    // These are '#', every digit used by the codes 13, 10, 61, 32 and 35, and the characters that
    // get escaped. That makes 11 characters in all.
    const std::string alphabet = "#13052\r\n= 6";
    std::vector<std::string> texts = {""};
    // Each pass appends every character to every text of the previous length, so texts holds
    // exactly the strings of the current length. That is 11^5 = 161051 at length five and 177155
    // checked across all five passes.
    for (int length = 1; length <= 5; ++length) {
        std::vector<std::string> longer;
        for (const std::string& text : texts) {
            for (char c : alphabet) longer.push_back(text + c);
        }
        texts = std::move(longer);
        for (const std::string& text : texts) {
            const std::string escaped = TQNStrfn::EscapeIniText(text);
            // The stored form must hold no CR, LF or "=", since each would break the key=value
            // line. ASSERT stops at the first failure rather than reporting thousands.
            ASSERT_EQ(escaped.find_first_of("\r\n="), std::string::npos) << escaped;
            ASSERT_EQ(TQNStrfn::UnescapeIniText(escaped), text) << escaped;
        }
    }
}

// The base name is the last path part with only its last extension removed. "archive.tar.gz" gives
// "archive.tar", and the dot in the folder "a.b" is not taken. A trailing "." goes, and a path
// ending in "/" gives an empty name.
TEST(TQNStrfn, ExtractFileBaseName) {
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/kvd/brannock", "brannock"},
        {"/opt/kvd/brannock.lng", "brannock"},
        {"/a.b/archive.tar.gz", "archive.tar"},
        {"name.", "name"},
        {"plain", "plain"},
        {"/folder/", ""},
        {"/课件/播放.exe", "播放"},
    };
    for (const auto& [path, base] : cases) EXPECT_EQ(TQNStrfn::ExtractFileBaseName(path), base) << path;
}

// The third argument set to true makes the match case-sensitive: "ärger" then misses "Ärger".
// Matches are of whole strings only ("Nam" misses "Name"), and the result is the index of the
// match or -1, which is also the result for an empty list.
TEST(TQNStrfn, IndexOfText) {
    const std::vector<std::string> texts = {"Name", "Ärger", "straße", "Text"};
    EXPECT_EQ(TQNStrfn::IndexOfText("ärger", texts, false), 1);
    EXPECT_EQ(TQNStrfn::IndexOfText("ärger", texts, true), -1);
    EXPECT_EQ(TQNStrfn::IndexOfText("Ärger", texts, true), 1);
    EXPECT_EQ(TQNStrfn::IndexOfText("TEXT", texts, false), 3);
    EXPECT_EQ(TQNStrfn::IndexOfText("STRASSE", texts, false), -1);  // no length-changing mapping
    EXPECT_EQ(TQNStrfn::IndexOfText("STRAßE", texts, false), 2);
    EXPECT_EQ(TQNStrfn::IndexOfText("Nam", texts, false), -1);
    EXPECT_EQ(TQNStrfn::IndexOfText("x", {}, false), -1);
}

// 38 characters are 32 hex digits, four hyphens and two braces. The pattern also requires
// uppercase hex, the digit 4 opening the third group and 8, 9, A or B opening the fourth: the
// layout of a random (version 4) UUID.
TEST(TQNStrfn, NewGuidStringIsARandomRegistryGuid) {
    const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    std::unordered_set<std::string> seen;
    for (int i = 0; i < 10000; ++i) {
        const std::string guid = TQNStrfn::NewGuidString();
        ASSERT_EQ(guid.size(), 38u);
        ASSERT_TRUE(std::regex_match(guid, form)) << guid;
        seen.insert(guid);
    }
    // The set reaches 10000 only if no GUID in the run came out twice.
    EXPECT_EQ(seen.size(), 10000u);
}

// A text made entirely of "#n" groups, each a decimal UTF-16 unit from 0 to 65535, is decoded to
// UTF-8. For example, "#72#105" gives 'H' (72) and 'i' (105). Leading zeros are accepted, and a
// surrogate pair's two units join into one character. Any group that is empty, signed, not a
// number or too large leaves the whole text unchanged. So does text before the first group, as the
// rows with "#x", "#-1", "#70000" and "no codes" show.
TEST(TQNStrfn, DecodeCharCodes) {
    const std::pair<std::string, std::string> cases[] = {
        {"#27979#35797", "测试"},
        {"#72#105", "Hi"},
        {"#0072", "H"},
        {"#55357#56832", "\U0001F600"},  // a surrogate pair, unit by unit
        {"#65535", "\uFFFF"},
        {"", ""},
        {"no codes #65", "no codes #65"},
        {"#72#x", "#72#x"},
        {"#72##105", "#72##105"},
        {"#72#", "#72#"},
        {"#", "#"},
        {"#-1", "#-1"},
        {"#+65", "#+65"},
        {"#70000", "#70000"},
        {"#99999999999", "#99999999999"},
        {"#65#99999999999999999999999", "#65#99999999999999999999999"},
        // Unchanged texts are 8-bit: GBK unless they are UTF-8.
        {"\xC2\xBC\xCF\xF1", "录像"},
    };
    for (const auto& [text, decoded] : cases) EXPECT_EQ(TQNStrfn::DecodeCharCodes(text), decoded) << text;
}

// The result is the 1-based position of the first match, counted in UTF-16 units, and 0 when there
// is none. "kvd" is at 6 because "/opt/" takes five units. "b" is at 3 after the two-unit emoji.
// An empty or longer substring gives 0.
TEST(QNSysUtils, WidePosCountsUtf16Units) {
    const std::tuple<std::string, std::string, int32_t> cases[] = {
        {"\\", "/opt/kvd/index.htm", 0},
        {"/", "/opt/kvd", 1},
        {"kvd", "/opt/kvd", 6},
        {"b", "\U0001F600b", 3},  // the emoji is two units
        {"课", "播放课件", 3},
        {"", "abc", 0},
        {"abcd", "abc", 0},
    };
    for (const auto& [substring, text, position] : cases) {
        EXPECT_EQ(qnutils::WidePos(substring, text), position) << substring << " in " << text;
    }
}

}  // namespace
