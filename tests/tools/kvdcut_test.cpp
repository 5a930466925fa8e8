// The kvdcut program: its command line, what it prints and its exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/recording_file.h"
#include "tests/common/cell_recording.h"
#include "tests/support/child_process.h"
#include "tests/support/failing_writes.h"
#include "tests/support/open_shim.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::RunProgram;

// Before each test, a fresh temporary folder gets the source recording lesson.kvd. The path
// cut.kvd exists only once kvdcut writes it.
class KvdcutTest : public testing::Test {
protected:
    void SetUp() override {
        testfiles::WriteFile(source_, celltest::CellRecording::EveryHundredMs().Build());
    }

    testsupport::ProgramRun Run(const std::vector<std::string>& arguments) {
        return RunProgram(testsupport::BinFolder() / "kvdcut", arguments);
    }

    // The files in the folder, by name.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            names.push_back(entry.path().filename().string());
        }
        // Directory order is unspecified, so the names are sorted to compare equal to a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // This member is declared before source_ and output_, which are built from it. Members start
    // in declaration order, so this one must stay first.
    testsupport::TempDir dir_;
    std::string source_ = (dir_ / "lesson.kvd").string();
    std::string output_ = (dir_ / "cut.kvd").string();
};

TEST_F(KvdcutTest, CutsAndPrintsWhatItDid) {
    // The spans are given in descending order. The summary shows both were applied: ten records
    // in, five out, two seams.
    const auto result = Run({source_, output_, "550-700", "300-500"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "records in: 10\nrecords out: 5\nseams: 2\n");
    common::RecordingFile cut(output_, common::RecordingFile::SharedRead);
    ASSERT_TRUE(cut.Open());
    EXPECT_EQ(cut.duration(), 499u);
}

TEST_F(KvdcutTest, ARefusedCutExitsWithOneAndTheReason) {
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
    };
    const std::string missing = (dir_ / "missing.kvd").string();
    const std::vector<Case> cases = {
        {{source_, output_, "500-300"}, "kvdcut: span 500-300 starts after its end\n"},
        {{source_, source_, "300-500"}, "kvdcut: " + source_ + " is the source recording\n"},
        {{missing, output_, "300-500"}, "kvdcut: cannot open " + missing + " as a recording\n"},
        {{"http://127.0.0.1:9/lesson.kvd", output_, "300-500"}, "kvdcut: a recording opened by URL cannot be cut\n"},
    };
    for (const Case& c : cases) {
        const auto result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_EQ(result.output, c.output);
    }
    // This is checked once, after all four cases, so none of the refusals may have created the
    // output.
    EXPECT_FALSE(std::filesystem::exists(output_));
}

TEST_F(KvdcutTest, AWrongCommandLineExitsWithTwo) {
    // Each of these counts as a wrong command line: no arguments, no span, a span without '-' or
    // without an end, a negative start, an end of 2^32 (one past the largest 32-bit value), and a
    // letter inside a number.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {}, {source_, output_}, {source_, output_, "300"}, {source_, output_, "300-"}, {source_, output_, "-5-10"},
             {source_, output_, "1-4294967296"}, {source_, output_, "3oo-500"}}) {
        const auto result = Run(arguments);
        EXPECT_EQ(result.exitCode, 2) << result.output;
        EXPECT_NE(result.output.find("usage: kvdcut SOURCE OUTPUT START-END..."), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(output_));
}

// Somebody who can write the output's folder swaps the temporary file for
// a link to another file: the cut still writes only the file it made.
TEST_F(KvdcutTest, ALinkPutInPlaceOfTheTemporaryFileLeadsNowhere) {
    const std::string victim = (dir_ / "notes.txt").string();
    testfiles::WriteFile(victim, {'m', 'i', 'n', 'e'});
    // The path given for the links is output_ + ".tmp", the temporary file named in the comment
    // above the test.
    const auto result = testsupport::RunWithLinksTo(victim, output_ + ".tmp", testsupport::BinFolder() / "kvdcut",
                                                    {source_, output_, "300-500"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The other file must still hold exactly its four bytes.
    EXPECT_EQ(testfiles::ReadFile(victim), (testfiles::Bytes{'m', 'i', 'n', 'e'}));
    common::RecordingFile cut(output_, common::RecordingFile::SharedRead);
    ASSERT_TRUE(cut.Open());
    // Seven records are left. The first test, which also removes 550-700, leaves five.
    EXPECT_EQ(cut.records().size(), 7u);
}

// A write past the file size limit, with SIGXFSZ at its default action,
// fails the cut instead of ending the program: the reason, exit 1, and
// nothing left but the source.
TEST_F(KvdcutTest, AWriteThatFailsFailsTheCutAndLeavesNothing) {
    const auto run = testsupport::RunWithFailingWrites(testsupport::BinFolder() / "kvdcut",
                                                       {source_, output_, "300-500"},
                                                       {.fileSizeLimit = std::filesystem::file_size(source_) / 2});
    // The process exits with 1 rather than dying by SIGXFSZ, whose default action ends a process
    // by the signal.
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status;
    EXPECT_NE(run.output.find("File too large"), std::string::npos) << run.output;
    // Only the source may remain: neither the output nor its temporary file.
    EXPECT_EQ(Names(), std::vector<std::string>{"lesson.kvd"});
}

// Interrupted once its temporary file exists, the cut removes it and ends
// as the signal ends a program.
TEST_F(KvdcutTest, AnInterruptedCutLeavesNoTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // Because the three runs share the same assertions, each failure is labelled with its
        // signal.
        SCOPED_TRACE(strsignal(signal));
        const std::optional<int> status = testsupport::InterruptOnceCreated(
            signal, output_ + ".tmp", testsupport::BinFolder() / "kvdcut", {source_, output_, "300-500"});
        // ASSERT_TRUE returns from the test, so a missing status ends the loop here.
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << *status;
        // This runs inside the loop, so each signal's run must clean up before the next one
        // starts.
        EXPECT_EQ(Names(), std::vector<std::string>{"lesson.kvd"});
    }
}

}  // namespace
