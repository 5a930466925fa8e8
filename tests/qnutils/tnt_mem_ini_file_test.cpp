// The language file in memory: reading every accepted form, writing the
// one form, and what writing keeps, replaces, appends and moves.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/base/ansi_text.h"
#include "qnutils/tnt_mem_ini_file.h"
#include "tests/support/file_bytes.h"

namespace {

using qnutils::TTntMemIniFile;
using testsupport::Utf16BeFile;
using testsupport::Utf16LeFile;

// The written bytes as text, after checking their mark.
std::string WrittenText(const TTntMemIniFile& file) {
    // Writing always produces UTF-16LE with its FF FE mark, whatever the file was read from.
    const std::string bytes = file.SaveToBytes();
    EXPECT_TRUE(bytes.starts_with("\xFF\xFE"));
    return platform::DecodeTextFile(bytes);
}

// The one written form is UTF-16LE with a mark, CRLF line ends and a blank line after each
// section. Lines without "=" and escapes like "#10" come back unchanged.
TEST(TTntMemIniFile, CanonicalFileReadsAndWritesBackByteForByte) {
    const std::string canonical = Utf16LeFile(
        "[Language]\r\nName=Default\r\nRightToLeft=0\r\n\r\n"
        "[TAppStr]\r\nConfirmExit=确认退出？\r\nConfirmCloseWnd1=您查看的网页正在试图关闭窗口。#10#10是否关闭此窗口?\r\n"
        "Empty=\r\na line without equals\r\n\r\n"
        "[TProgressForm]\r\nFont=Tahoma;clWindowText;-11;0;8;\r\nCaption=#32lead#61x#13#10y#32\r\n\r\n");
    TTntMemIniFile file;
    file.LoadFromBytes(canonical);
    EXPECT_EQ(file.SaveToBytes(), canonical);
    EXPECT_EQ(file.ReadSections(), (std::vector<std::string>{"Language", "TAppStr", "TProgressForm"}));
    EXPECT_EQ(file.Find("TAppStr", "Empty"), "");
    // A line without "=" is kept in the file but is not a key.
    EXPECT_EQ(file.Find("TAppStr", "a line without equals"), std::nullopt);
    EXPECT_EQ(file.ReadSection("TAppStr"), (std::vector<std::string>{"ConfirmExit", "ConfirmCloseWnd1", "Empty"}));
}

struct ReadCase {
    const char* name;
    std::string bytes;
    const char* section;
    const char* key;
    std::optional<std::string> value;
};

// Gives failing cases their names instead of a dump of their bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class Reading : public testing::TestWithParam<ReadCase> {};

TEST_P(Reading, FindsTheValue) {
    TTntMemIniFile file;
    file.LoadFromBytes(GetParam().bytes);
    EXPECT_EQ(file.Find(GetParam().section, GetParam().key), GetParam().value);
}

std::string LoneSurrogateFile() {
    std::string bytes = Utf16LeFile("[S]\r\nk=v");
    // Little-endian 0xD800.
    bytes.append("\x00\xD8", 2);  // a high surrogate with nothing after it
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Reading,
    testing::Values(ReadCase{"Utf16Le", Utf16LeFile("[S]\r\nk=确认\r\n"), "S", "k", "确认"},
                    ReadCase{"Utf16Be", Utf16BeFile("[S]\r\nk=确认\r\n"), "S", "k", "确认"},
                    ReadCase{"Utf8Bom", "\xEF\xBB\xBF[S]\nk=确认\n", "S", "k", "确认"},
                    ReadCase{"Utf8WithoutBom", "[S]\nk=确认\n", "S", "k", "确认"},
                    ReadCase{"Gbk", "[S]\nk=\xC8\xB7\xC8\xCF\n", "S", "k", "确认"},
                    ReadCase{"OddSize", Utf16LeFile("[S]\r\nk=v") + "A", "S", "k", "v\xEF\xBF\xBD"},
                    ReadCase{"LoneSurrogate", LoneSurrogateFile(), "S", "k", "v\xEF\xBF\xBD"},
                    ReadCase{"CrOnly", "[S]\rk=1\rj=2", "S", "j", "2"},
                    ReadCase{"LfOnly", "[S]\nk=1\nj=2", "S", "j", "2"},
                    ReadCase{"LineSeparator", "[S]\xE2\x80\xA8k=1\xE2\x80\xA8j=2", "S", "k", "1"},
                    ReadCase{"BeforeFirstSection", "k=0\n[S]\nj=1", "S", "k", std::nullopt},
                    ReadCase{"Comment", "[S]\n;k=1\n", "S", ";k", std::nullopt},
                    ReadCase{"IndentedComment", "[S]\n  ;j=2\n", "S", ";j", std::nullopt},
                    ReadCase{"LastKeyCounts", "[S]\nk=1\nK=2\n", "S", "k", "2"},
                    ReadCase{"LastSectionCounts", "[S]\nk=1\n[s]\nk=3\n", "S", "k", "3"},
                    ReadCase{"EarlierSectionHidden", "[S]\nj=1\n[s]\nk=3\n", "S", "j", std::nullopt},
                    ReadCase{"ControlCharactersAtEdges", "\t [S] \x01\n\x02 k \t=\t v \x1F\n", "S", "k", "v"},
                    ReadCase{"SplitAtFirstEquals", "[S]\nk = a=b\n", "S", "k", "a=b"},
                    ReadCase{"CaseIgnored", "[Language]\nRightToLeft=1\n", "LANGUAGE", "righttoleft", "1"},
                    ReadCase{"CaseIgnoredBeyondAscii", "[Ä]\nÉ=1\n", "ä", "é", "1"},
                    ReadCase{"EmptyValue", "[S]\nk=\n", "S", "k", ""},
                    ReadCase{"LineWithoutEquals", "[S]\nkey\n", "S", "key", std::nullopt},
                    ReadCase{"BracketsInName", "[a]b]\nk=1\n", "a]b", "k", "1"}),
    [](const auto& info) { return info.param.name; });

// "0x" and "$" both mark hexadecimal. Text that is not a number, an empty value or a missing key
// all give the default.
TEST(TTntMemIniFile, ReadsIntegersAsTheClassLibrary) {
    TTntMemIniFile file;
    file.LoadFromBytes("[Language]\na=0x10\nb=$1F\nc=abc\nd=-3\ne=\n");
    EXPECT_EQ(file.ReadInteger("Language", "a", 0), 16);
    EXPECT_EQ(file.ReadInteger("Language", "b", 0), 31);
    EXPECT_EQ(file.ReadInteger("Language", "c", 7), 7);
    EXPECT_EQ(file.ReadInteger("Language", "d", 0), -3);
    EXPECT_EQ(file.ReadInteger("Language", "e", 5), 5);
    EXPECT_EQ(file.ReadInteger("Language", "missing", 9), 9);
}

// Saving drops the comment and the line before the first section, along with the blank line inside
// [A]. "a" finds [A], the line for "a" is replaced by "A=9", a new key goes at the end of its
// section, and a new section goes at the end of the file.
TEST(TTntMemIniFile, WritingReplacesInPlaceAppendsAndMovesErasedSections) {
    TTntMemIniFile file;
    file.LoadFromBytes("; a comment\nloose=1\n[A]\na=1\n\nb=2\n[B]\nx=1\n");
    file.WriteString("a", "A", "9");  // in place, with the key as given
    file.WriteString("A", "c", "3");  // appended to its section
    file.WriteString("New", "n", "");  // a new section at the end
    EXPECT_EQ(WrittenText(file), "[A]\r\nA=9\r\nb=2\r\nc=3\r\n\r\n[B]\r\nx=1\r\n\r\n[New]\r\nn=\r\n\r\n");

    file.EraseSection("a");
    file.WriteString("A", "a", "again");
    // After an erase, writing recreates the section at the end, and the old keys are gone.
    EXPECT_EQ(WrittenText(file), "[B]\r\nx=1\r\n\r\n[New]\r\nn=\r\n\r\n[A]\r\na=again\r\n\r\n");
    EXPECT_FALSE(file.Find("A", "b").has_value());
}

// With two sections of the same name, erasing removes only the later one. Writing then replaces
// the key in the remaining one.
TEST(TTntMemIniFile, ErasingTheLastOfTwoSectionsUncoversTheFirst) {
    TTntMemIniFile file;
    file.LoadFromBytes("[S]\nk=1\n[S]\nk=2\n");
    file.EraseSection("S");
    EXPECT_EQ(file.Find("S", "k"), "1");
    file.WriteString("S", "k", "3");
    EXPECT_EQ(WrittenText(file), "[S]\r\nk=3\r\n\r\n");
}

}  // namespace
