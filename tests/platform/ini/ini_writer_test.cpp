/*
 * Tests SetProfileString, which edits INI text in memory and returns the new text, or nothing when
 * the edit cannot be one line, and WriteProfileString, which makes the same edit to a file. The
 * edit table checks that only the target line changes: comments, other sections, indentation, the
 * key's spelling and the line-ending style stay. A missing key goes after the section's last
 * non-blank line, and a missing section is appended. Each result is parsed back with IniFile to
 * confirm the value is found. The file tests cover creation, keeping the mode, writing through a
 * link and failing.
 */
#include "platform/ini/ini_writer.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "platform/ini/ini_file.h"
#include "tests/support/temp_dir.h"

namespace {

struct EditCase {
    std::string name;
    std::string before;
    std::string key;
    std::string after;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class IniEditTable : public testing::TestWithParam<EditCase> {};

TEST_P(IniEditTable, ChangesOnlyWhatItMust) {
    const auto& c = GetParam();
    const auto out = platform::SetProfileString(c.before, "config", c.key, "2024/05/06 07:08:09.010");
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, c.after);
    // The default "none" would show if the written key could not be read back.
    EXPECT_EQ(platform::IniFile::Parse(*out).GetString("config", c.key, "none"), "2024/05/06 07:08:09.010");
}

// The same text as the literal the edit test writes.
const std::string kTime = "2024/05/06 07:08:09.010";

// Worked: "  STARTTIME = old  " becomes "  STARTTIME=" plus the time; indent and case stay, and
// the blanks around '=' and at the end go. Text without any line ending gets "\n", but
// "[a]\r\nx=1" takes "\r\n" from its own ending. Only the first [config] is edited.
const EditCase kEditCases[] = {
    {"InPlaceKeepsCommentsOtherKeysAndCrLf",
     "; written by Kestrin\r\n[config]\r\nkbps=100\r\nstartTime=old\r\n; end of config\r\n[other]\r\nstartTime=x\r\n",
     "startTime",
     "; written by Kestrin\r\n[config]\r\nkbps=100\r\nstartTime=" + kTime +
         "\r\n; end of config\r\n[other]\r\nstartTime=x\r\n"},
    {"InPlaceKeepsIndentAndSpellingOfName", "[Config]\n  STARTTIME = old  \nx=1\n", "startTime",
     "[Config]\n  STARTTIME=" + kTime + "\nx=1\n"},
    {"InPlaceOnLastLineWithoutEnding", "[config]\r\nstartTime=old", "startTime",
     "[config]\r\nstartTime=" + kTime},
    {"KeyWithoutEqualsGetsValue", "[config]\nstartTime\n", "startTime", "[config]\nstartTime=" + kTime + "\n"},
    {"MissingKeyAfterLastLineOfSection", "[config]\r\na=1\r\n\r\n[other]\r\nb=2\r\n", "startTime",
     "[config]\r\na=1\r\nstartTime=" + kTime + "\r\n\r\n[other]\r\nb=2\r\n"},
    {"MissingKeyInEmptySectionWithoutEnding", "[config]", "startTime", "[config]\nstartTime=" + kTime + "\n"},
    {"CommentedKeyLeftAlone", "[config]\n;startTime=old\n", "startTime",
     "[config]\n;startTime=old\nstartTime=" + kTime + "\n"},
    {"FirstOfDuplicateSections", "[config]\na=1\n[config]\nstartTime=old\n", "startTime",
     "[config]\na=1\nstartTime=" + kTime + "\n[config]\nstartTime=old\n"},
    {"MissingSectionAppendedInFileStyle", "[a]\r\nx=1", "startTime",
     "[a]\r\nx=1\r\n[config]\r\nstartTime=" + kTime + "\r\n"},
    {"EmptyText", "", "startTime", "[config]\nstartTime=" + kTime + "\n"},
    {"ByteOrderMarkKept", "\xEF\xBB\xBF[config]\nstartTime=1\n", "startTime",
     "\xEF\xBB\xBF[config]\nstartTime=" + kTime + "\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, IniEditTable, testing::ValuesIn(kEditCases),
                         [](const testing::TestParamInfo<EditCase>& info) { return info.param.name; });

struct RejectCase {
    std::string section;
    std::string key;
    std::string value;
};

void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.section << "/" << c.key; }

class IniEditRejects : public testing::TestWithParam<RejectCase> {};

// Any CR or LF, a key with '=', a blank key, an empty section, ']' in a section, or a key starting
// with ';' or '[' is refused.
TEST_P(IniEditRejects, WhatCannotBeOneLine) {
    EXPECT_FALSE(platform::SetProfileString("[config]\n", GetParam().section, GetParam().key, GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(Cases, IniEditRejects,
                         testing::Values(RejectCase{"config", "k", "a\nb"}, RejectCase{"config", "k", "a\rb"},
                                         RejectCase{"config", "k\n", "v"}, RejectCase{"con\nfig", "k", "v"},
                                         RejectCase{"config", "a=b", "v"}, RejectCase{"config", " ", "v"},
                                         RejectCase{"", "k", "v"}, RejectCase{"con]fig", "k", "v"},
                                         RejectCase{"config", ";k", "v"}, RejectCase{"config", "[k", "v"}));

// Binary mode keeps "\r\n" as written, so endings are compared exactly.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class IniFileWrite : public testing::Test {
protected:
    testsupport::TempDir dir_;
    std::filesystem::path path_ = dir_ / "Kestrin.ini";
};

TEST_F(IniFileWrite, CreatesMissingFile) {
    ASSERT_TRUE(platform::WriteProfileString(path_, "config", "startTime", "t1"));
    // A new file gets "\n" endings.
    EXPECT_EQ(ReadAll(path_), "[config]\nstartTime=t1\n");
}

TEST_F(IniFileWrite, RewritesInPlaceKeepingModeAndLeavingNoTemporary) {
    std::ofstream(path_, std::ios::binary) << "[config]\r\nkbps=100\r\nstartTime=t0\r\n";
    ::chmod(path_.c_str(), 0640);
    ASSERT_TRUE(platform::WriteProfileString(path_, "config", "startTime", "t1"));
    ASSERT_TRUE(platform::WriteProfileString(path_, "config", "startTime", "t2"));
    EXPECT_EQ(ReadAll(path_), "[config]\r\nkbps=100\r\nstartTime=t2\r\n");
    EXPECT_EQ(std::filesystem::status(path_).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    // The folder holds only the INI file, so no temporary file is left after the two writes.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), std::filesystem::directory_iterator()),
              1);
}

TEST_F(IniFileWrite, WritesThroughSymbolicLink) {
    std::ofstream(dir_ / "real.ini", std::ios::binary) << "[config]\n";
    // The relative link target is resolved within dir_.
    std::filesystem::create_symlink("real.ini", path_);
    ASSERT_TRUE(platform::WriteProfileString(path_, "config", "startTime", "t1"));
    // The link stays a link and only its target's text changes.
    EXPECT_TRUE(std::filesystem::is_symlink(path_));
    EXPECT_EQ(ReadAll(dir_ / "real.ini"), "[config]\nstartTime=t1\n");
}

TEST_F(IniFileWrite, FailsWithoutFolderOrForBadValue) {
    EXPECT_FALSE(platform::WriteProfileString(dir_ / "missing" / "x.ini", "config", "k", "v"));
    EXPECT_FALSE(platform::WriteProfileString(path_, "config", "k", "two\nlines"));
    // The bad value fails before any file is created.
    EXPECT_FALSE(std::filesystem::exists(path_));
}

}  // namespace
