/*
 * Tests IniFile's reading rules on text given to Parse or a file given to Load. A table pairs INI
 * text with a section and key and the value Find should give, or nullopt for missing. The table
 * pins case-insensitive names, trimming, first match wins, quote stripping, no inline comments,
 * line endings and the byte order mark. Other tests check that GetString's default is used only
 * for a missing key, that GetInt reads a leading decimal, how GetSection lists entries, and that a
 * missing file reads as empty.
 */
#include "platform/ini/ini_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using platform::IniFile;

// expected nullopt means missing, which the table keeps apart from an empty string value.
struct ReadCase {
    std::string name;
    std::string text;
    std::string section;
    std::string key;
    std::optional<std::string> expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class IniReadTable : public testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTable, FindsAsThePrivateProfileReaderDid) {
    const auto& c = GetParam();
    EXPECT_EQ(IniFile::Parse(c.text).Find(c.section, c.key), c.expected);
}

// A 1000-character value that must come back whole.
const std::string kLong(1000, 'p');

// Quotes come off only when the value starts and ends with the same quote and has at least two
// characters, and inner blanks stay, so " d:\rec " keeps its spaces. A second [config] is never
// searched, and "[config" without its bracket starts no section.
const ReadCase kReadCases[] = {
    {"Plain", "[config]\nkbps=80\n", "config", "kbps", "80"},
    {"SectionAndKeyIgnoreCase", "[CONFIG]\nKbps=80\n", "Config", "kBPS", "80"},
    {"BlanksAroundNamesAndValue", "  [ config ]  \n\t kbps \t=  80 \t\n", "config", "kbps", "80"},
    {"ArgumentsTrimmed", "[config]\nkbps=80\n", " config ", " kbps ", "80"},
    {"FirstKeyWins", "[config]\nkbps=1\nkbps=2\n", "config", "kbps", "1"},
    {"OnlyFirstSectionOfANameIsSearched", "[config]\na=1\n[config]\nkbps=2\n", "config", "kbps", std::nullopt},
    {"KeyOfAnotherSectionNotSeen", "[config]\na=1\n[other]\nkbps=2\n", "config", "kbps", std::nullopt},
    {"KeyBeforeAnySectionNotSeen", "kbps=3\n[config]\n", "config", "kbps", std::nullopt},
    {"MissingSection", "[other]\nkbps=2\n", "config", "kbps", std::nullopt},
    {"DoubleQuotesRemoved", "[config]\nsavepath=\" d:\\rec \"\n", "config", "savepath", " d:\\rec "},
    {"SingleQuotesRemoved", "[config]\nServerName='host'\n", "config", "ServerName", "host"},
    {"UnpairedQuoteKept", "[config]\nv=\"abc\n", "config", "v", "\"abc"},
    {"MixedQuotesKept", "[config]\nv=\"abc'\n", "config", "v", "\"abc'"},
    {"LoneQuoteKept", "[config]\nv=\"\n", "config", "v", "\""},
    {"EmptyQuotesGiveEmpty", "[config]\nv=\"\"\n", "config", "v", ""},
    {"NoInlineComments", "[config]\nkbps=80 ; quality\n", "config", "kbps", "80 ; quality"},
    {"CommentLineNotAKey", "[config]\n;kbps=80\n", "config", ";kbps", std::nullopt},
    {"KeyWithoutEqualsIsMissing", "[config]\nkbps\n", "config", "kbps", std::nullopt},
    {"EmptyValueIsEmptyNotMissing", "[config]\nsaverootpath=\n", "config", "saverootpath", ""},
    {"ValueKeepsLaterEquals", "[config]\nv=a=b\n", "config", "v", "a=b"},
    {"CrLfEndings", "[config]\r\nkbps=80\r\nx=1\r\n", "config", "kbps", "80"},
    {"LastLineWithoutEnding", "[config]\nkbps=80", "config", "kbps", "80"},
    {"Utf8ByteOrderMarkSkipped", "\xEF\xBB\xBF[config]\nkbps=80\n", "config", "kbps", "80"},
    {"HeaderWithoutBracketIsNoSection", "[config\nkbps=80\n", "config", "kbps", std::nullopt},
    {"TextAfterHeaderIgnored", "[config] ; main\nkbps=80\n", "config", "kbps", "80"},
    {"Utf8Value", "[config]\nsavepath=/home/老师/录像\n", "config", "savepath", "/home/老师/录像"},
    {"LongValueReadWhole", "[config]\nsavepath=" + kLong + "\n", "config", "savepath", kLong},
};

INSTANTIATE_TEST_SUITE_P(Cases, IniReadTable, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(IniFile, StringDefaultOnlyWhenMissing) {
    // "bare" has no '=', so it counts as missing, while "empty=" is present with an empty value.
    const IniFile ini = IniFile::Parse("[config]\nempty=\nbare\n");
    EXPECT_EQ(ini.GetString("config", "absent", "127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(ini.GetString("config", "bare", "dflt"), "dflt");
    EXPECT_EQ(ini.GetString("config", "empty", "dflt"), "");
}

// One GetInt case: the whole line for key v, read with a default of 77.
struct IntCase {
    std::string line;  // the whole line of key v, or empty for none
    int32_t expected;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << c.line; }

class IniIntTable : public testing::TestWithParam<IntCase> {};

TEST_P(IniIntTable, ReadsLeadingDecimal) {
    const IniFile ini = IniFile::Parse("[config]\n" + GetParam().line + "\n");
    // The default of 77 keeps missing or empty values (77) apart from unreadable ones (0).
    EXPECT_EQ(ini.GetInt("config", "v", 77), GetParam().expected);
}

// Worked: " 42abc" skips the blank and stops at 'a' to give 42. "0x10" reads only the leading 0,
// and "\"5\"" loses its quotes before the digits are read.
INSTANTIATE_TEST_SUITE_P(Cases, IniIntTable,
                         testing::Values(IntCase{"v=-1", -1}, IntCase{"v=1", 1}, IntCase{"v=+7", 7},
                                         IntCase{"v= 42abc", 42}, IntCase{"v=abc", 0}, IntCase{"v=--1", 0},
                                         IntCase{"v=0x10", 0}, IntCase{"v=\"5\"", 5},
                                         IntCase{"v=2147483647", 2147483647},
                                         IntCase{"v=4294967297", 1},  // wraps modulo 2^32
                                         IntCase{"v=", 77}, IntCase{"v", 77}, IntCase{"", 77}));

TEST(IniFile, SectionListsEntriesInOrder) {
    // The section mixes CRLF endings, a comment, a blank line and a line without '='.
    const IniFile ini = IniFile::Parse("[cutlist]\r\n10=20\r\n 30.5 = 40 \r\n; note\r\n\r\nabc\r\nq=\"x\"\r\n"
                                       "[next]\r\n1=2\r\n");
    // The name matches regardless of case, and blanks around '=' are trimmed. Comments and blank
    // lines are dropped, lines without '=' and quotes are kept, and the listing stops at [next].
    EXPECT_EQ(ini.GetSection("CutList"), (std::vector<std::string>{"10=20", "30.5=40", "abc", "q=\"x\""}));
    EXPECT_TRUE(ini.GetSection("none").empty());
}

TEST(IniFile, MissingFileReadsEmpty) {
    testsupport::TempDir dir;
    // A file that does not exist yet gives an empty IniFile, so the default comes back; after the
    // file is written, Load sees the value.
    const IniFile ini = IniFile::Load(dir / "Kestrin.ini");
    EXPECT_EQ(ini.GetInt("config", "kbps", 100), 100);
    std::ofstream(dir / "Kestrin.ini") << "[config]\nkbps=60\n";
    EXPECT_EQ(IniFile::Load(dir / "Kestrin.ini").GetInt("config", "kbps", 100), 60);
}

}  // namespace
