/*
 * Tests LogFile, which empties or creates its file on construction and appends each formatted
 * message as one line: the message, six dashes and an asctime-style time, with the message alone
 * also sent to debug output. Its helpers are checked by tables: CutToCharacters trims UTF-8 text
 * to a count of characters without splitting a sequence, FormatAsctime matches asctime without the
 * newline, and PathForProgram swaps or adds the .log extension. The lock tests install a simulated
 * tick source and sleeper that release a file lock held by another descriptor at a chosen time,
 * showing that Write waits up to kLockWaitMs and otherwise drops the line from both the file and
 * debug output.
 */
#include "common/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>

#include "platform/base/debug_output.h"
#include "platform/base/program_folder.h"
#include "platform/base/tick.h"
#include "tests/support/temp_dir.h"

namespace {

using common::LogFile;

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Matches asctime's fixed layout: a day of month padded with a space to two characters, seconds up
// to 60 for a leap second, and a four-digit year.
const std::string kTimePattern = "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                 "[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}";

class LogFileTest : public testing::Test {
protected:
    testsupport::TempDir dir_;
    std::filesystem::path path_ = dir_ / "dramsel.log";
};

// The separator and time follow the formatted message in the file, while debug output gets the
// message alone.
TEST_F(LogFileTest, LineIsMessageSeparatorAndAsctime) {
    platform::DebugCapture debug;
    LogFile log(path_);
    log.Write("socket failed:%d", 111);
    log.Write("Server (%s) name could not be resolved!", "服务器");
    const std::regex expected("socket failed:111------" + kTimePattern + "\n" +
                              "Server \\(服务器\\) name could not be resolved!------" + kTimePattern + "\n");
    EXPECT_TRUE(std::regex_match(ReadAll(path_), expected)) << ReadAll(path_);
    EXPECT_EQ(debug.Lines(), (std::vector<std::string>{"socket failed:111", "Server (服务器) name could not be resolved!"}));
}

TEST_F(LogFileTest, FormatEndingInNewlineBreaksTheLine) {
    LogFile log(path_);
    // A newline at the end of the format is kept, so the separator and time land on a line of
    // their own.
    log.Write("WSAStartup failed with error %d\n", 10091);
    const std::regex expected("WSAStartup failed with error 10091\n------" + kTimePattern + "\n");
    EXPECT_TRUE(std::regex_match(ReadAll(path_), expected)) << ReadAll(path_);
}

// Text left in the file is gone before any Write, and a second LogFile on the same path drops the
// first run's lines.
TEST_F(LogFileTest, EachStartEmptiesTheFile) {
    WriteText(path_, "left over from before\n");
    {
        LogFile first(path_);
        EXPECT_EQ(ReadAll(path_), "");
        first.Write("first run");
    }
    LogFile second(path_);
    second.Write("second run");
    const std::string text = ReadAll(path_);
    EXPECT_EQ(text.find("first run"), std::string::npos);
    EXPECT_EQ(text.rfind("second run------", 0), 0u);
}

TEST_F(LogFileTest, ConstructionCreatesMissingFile) {
    ASSERT_FALSE(std::filesystem::exists(path_));
    LogFile log(path_);
    EXPECT_TRUE(std::filesystem::exists(path_));
}

TEST_F(LogFileTest, UnopenableFileStillReachesDebugOutput) {
    platform::DebugCapture debug;
    // The parent folder does not exist, so the file cannot open, yet Write still sends the message
    // to debug output.
    LogFile log(dir_ / "missing-folder" / "x.log");
    log.Write("still %s", "seen");
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{"still seen"});
}

TEST_F(LogFileTest, LongMessageIsCutTo1023Characters) {
    LogFile log(path_);
    const std::string longAscii(2000, 'a');
    log.Write("%s", longAscii.c_str());
    const std::string text = ReadAll(path_);
    // 2000 ASCII characters are cut to 1023 before the separator is added.
    EXPECT_EQ(text.substr(0, 1023 + 6), std::string(1023, 'a') + "------");
}

struct CutCase {
    std::string text;
    size_t maxChars;
    std::string expected;
};

// Prints the byte count and limit instead of the text, which can run past a thousand bytes.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.text.size() << " bytes, " << c.maxChars; }

class CutToCharactersTable : public testing::TestWithParam<CutCase> {};

TEST_P(CutToCharactersTable, NeverSplitsASequence) {
    std::string text = GetParam().text;
    common::CutToCharacters(text, GetParam().maxChars);
    EXPECT_EQ(text, GetParam().expected);
}

// maxChars counts characters, not bytes. A three-byte Chinese character or a four-byte emoji
// counts once, two stray continuation bytes with no lead byte count as a single character, and a
// limit of 0 gives an empty string.
INSTANTIATE_TEST_SUITE_P(Cases, CutToCharactersTable,
                         testing::Values(CutCase{"abc", 5, "abc"}, CutCase{"abc", 3, "abc"}, CutCase{"abcd", 3, "abc"},
                                         CutCase{"a中文", 2, "a中"}, CutCase{"中文字", 1, "中"},
                                         CutCase{std::string(1022, 'x') + "录制程序", 1023, std::string(1022, 'x') + "录"},
                                         CutCase{"😀😀", 1, "😀"}, CutCase{"\x80\x80z", 1, "\x80\x80"},
                                         CutCase{"abc", 0, ""}));

struct AsctimeCase {
    std::tm time;
    std::string expected;
};

// The weekday is passed explicitly, since FormatAsctime is given the tm as built, and these tests
// never normalise the date.
std::tm MakeTm(int year, int month, int day, int hour, int minute, int second, int weekday) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_wday = weekday;
    return t;
}

void PrintTo(const AsctimeCase& c, std::ostream* os) { *os << c.expected; }

class AsctimeTable : public testing::TestWithParam<AsctimeCase> {};

TEST_P(AsctimeTable, MatchesAsctimeWithoutNewline) {
    EXPECT_EQ(common::FormatAsctime(GetParam().time), GetParam().expected);
}

// The cases cover a single-digit day padded with a space, zero-padded time fields, and a leap
// second of 60.
INSTANTIATE_TEST_SUITE_P(Cases, AsctimeTable,
                         testing::Values(AsctimeCase{MakeTm(1970, 1, 1, 0, 0, 0, 4), "Thu Jan  1 00:00:00 1970"},
                                         AsctimeCase{MakeTm(2024, 9, 15, 9, 5, 7, 0), "Sun Sep 15 09:05:07 2024"},
                                         AsctimeCase{MakeTm(2031, 12, 31, 23, 59, 60, 3), "Wed Dec 31 23:59:60 2031"}));

TEST(LogFileAsctime, AgreesWithTheCLibraryInTheCLocale) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[64];
    // The reference is asctime_r on the current local time, which must agree with FormatAsctime in
    // the C locale.
    std::string reference = asctime_r(&local, buffer);
    reference.pop_back();  // asctime's newline
    EXPECT_EQ(common::FormatAsctime(local), reference);
}

struct PathCase {
    std::string program;
    std::string expected;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.program; }

class LogPathTable : public testing::TestWithParam<PathCase> {};

TEST_P(LogPathTable, ReplacesOrAddsTheExtension) {
    EXPECT_EQ(LogFile::PathForProgram(GetParam().program), std::filesystem::path(GetParam().expected));
}

// Only the file name's last extension is replaced; dots in folder names are left alone, and a name
// without an extension gets .log added.
INSTANTIATE_TEST_SUITE_P(Cases, LogPathTable,
                         testing::Values(PathCase{"/opt/kvd/bin/dramsel", "/opt/kvd/bin/dramsel.log"},
                                         PathCase{"/opt/kvd/bin/orvandel.exe", "/opt/kvd/bin/orvandel.log"},
                                         PathCase{"/opt/k.v.d/bin/dramsel", "/opt/k.v.d/bin/dramsel.log"},
                                         PathCase{"/opt/bin/a.b.c", "/opt/bin/a.b.log"}));

TEST(LogFileInstance, IsTheGlobalForTheProgramsLogFile) {
    ASSERT_NE(common::g_log, nullptr);
    EXPECT_EQ(common::g_log, LogFile::Instance());
    // The global instance logs in the program's folder, under the test binary's name with .log.
    EXPECT_EQ(common::g_log->Path(), platform::ProgramFolder() / "common_log_file_test.log");
    EXPECT_TRUE(std::filesystem::exists(common::g_log->Path()));
}

// A tick and sleeper that let a held lock go once `releaseAtMs` has passed.
class LockReleasingTime : public platform::TickSource, public platform::Sleeper {
public:
    // Installing itself makes Write's wait loop run on simulated time; the destructor uninstalls
    // both sources.
    LockReleasingTime(int heldFd, uint32_t releaseAtMs) : heldFd_(heldFd), releaseAtMs_(releaseAtMs) {
        platform::InstallTickSource(this);
        platform::InstallSleeper(this);
    }
    ~LockReleasingTime() override {
        platform::InstallTickSource(nullptr);
        platform::InstallSleeper(nullptr);
    }
    uint32_t Now() override { return now_; }
    void Sleep(uint32_t ms) override {
        now_ += ms;
        // Once simulated time reaches releaseAtMs, the other descriptor's flock is released, so
        // the lock frees during Write's wait.
        if (now_ >= releaseAtMs_) ::flock(heldFd_, LOCK_UN);
    }
    uint32_t now() const { return now_; }

private:
    int heldFd_;
    uint32_t releaseAtMs_;
    uint32_t now_ = 0;
};

struct LockCase {
    std::string name;
    uint32_t releaseAtMs;
    bool written;
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class LogFileLockWait : public LogFileTest, public testing::WithParamInterface<LockCase> {};

TEST_P(LogFileLockWait, LineDroppedWhenLockHeldFor300Ms) {
    LogFile log(path_);
    // A separate descriptor on the same file takes the exclusive flock, so LogFile's own lock
    // attempt has to wait.
    const int holder = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    platform::DebugCapture debug;
    {
        LockReleasingTime time(holder, GetParam().releaseAtMs);
        log.Write("waited");
        EXPECT_LE(time.now(), LogFile::kLockWaitMs);  // never waits past the limit
    }
    ::close(holder);
    EXPECT_EQ(ReadAll(path_).rfind("waited------", 0) == 0, GetParam().written);
    EXPECT_EQ(debug.Contains("waited"), GetParam().written);
}

// A release at 300 ms still writes the line and one at 301 ms drops it, so the wait limit includes
// 300 ms itself.
INSTANTIATE_TEST_SUITE_P(Cases, LogFileLockWait,
                         testing::Values(LockCase{"ReleasedAt1", 1, true}, LockCase{"ReleasedAt300", 300, true},
                                         LockCase{"ReleasedAt301", 301, false},
                                         LockCase{"NeverReleased", 100000, false}),
                         [](const testing::TestParamInfo<LockCase>& info) { return info.param.name; });

}  // namespace
