// The cut's output file: its layout, where it may be written, and what a
// refused or failed cut leaves behind.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/recording_file.h"
#include "platform/base/byte_order.h"
#include "tests/common/cell_recording.h"
#include "tests/common/cut_output.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using celltest::CellRecording;
using common::CutReport;
using common::CutSpan;
using common::RecordingFile;
using testfiles::Bytes;

// Fixture with a temporary folder holding the source lesson.kvd and the output path cut.kvd.
// sourceBytes_ keeps the bytes last written, so that a test can check that a refused cut left the
// source as it was.
class RecordingCutOutputTest : public testing::Test {
protected:
    // Every test starts from the EveryHundredMs recording; a test needing another source calls
    // WriteSource again, which replaces both the file and sourceBytes_.
    void SetUp() override { WriteSource(CellRecording::EveryHundredMs().Build()); }

    void WriteSource(const Bytes& bytes) {
        sourceBytes_ = bytes;
        testfiles::WriteFile(source_, bytes);
    }

    // Cuts {300, 500} from the source, opened in `mode`.
    bool CutTo(const std::string& output, CutReport& report, RecordingFile::OpenMode mode = RecordingFile::SharedRead,
               std::vector<CutSpan> spans = {{300, 500}}) {
        // Opening must succeed in either mode; whatever Cut returns, the file must be closed
        // afterwards.
        RecordingFile file(source_, mode);
        EXPECT_TRUE(file.Open());
        const bool cut = file.Cut(output, spans, report);
        EXPECT_FALSE(file.opened());  // closed whatever the outcome
        return cut;
    }

    // The names in the folder: a cut must leave no temporary file behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // Only file names are kept; sorting makes the comparison independent of the order the
        // directory is listed in.
        for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // dir_ is declared first because members are initialised in declaration order, and source_ and
    // output_ are built from dir_.
    testsupport::TempDir dir_;
    std::string source_ = (dir_ / "lesson.kvd").string();
    std::string output_ = (dir_ / "cut.kvd").string();
    Bytes sourceBytes_;
};

TEST_F(RecordingCutOutputTest, AnOlderLayoutSourceGivesAnOlderLayoutOutput) {
    const CellRecording source = CellRecording::EveryHundredMs();
    // Build(true) writes the source in the older layout, which the checks below expect the output
    // to keep.
    WriteSource(source.Build(true));
    CutReport report;
    ASSERT_TRUE(CutTo(output_, report)) << report.reason;

    // The composed first frame is stored with flags 0, so that the first
    // word reads 1 as in every older-layout file.
    const celltest::Output written = celltest::ReadOutput(output_, source, true);
    EXPECT_EQ(written.headerWord, 1u);
    // The first payload starts at the older layout's index end, not at kDataStart.
    EXPECT_EQ(written.firstOffset, RecordingFile::kOlderIndexEnd);
    celltest::ExpectOutput(written, source,
                           {{1, 0, 0, std::nullopt, {0}},
                            {1, 2, 100, 1, {}},
                            {1, 2, 200, 2, {}},
                            {1, 1, 300, std::nullopt, {0, 1, 2, 3, 4, 5, 6}},
                            {1, 2, 499, 7, {}},
                            {1, 2, 599, 8, {}},
                            {1, 2, 699, 9, {}}});

    RecordingFile reader(output_, RecordingFile::SharedRead);
    ASSERT_TRUE(reader.Open());
    EXPECT_EQ(reader.headerWord(), RecordingFile::kOlderLayoutWord);
    std::vector<uint32_t> times;
    for (const auto& record : reader.records()) times.push_back(record.time);
    EXPECT_EQ(times, (std::vector<uint32_t>{0, 100, 200, 300, 499, 599, 699}));
    // The stored flags are 0 (header word 1), but the reader reports 1 for the first record.
    EXPECT_EQ(reader.records().front().flags, 1);  // recomputed on reading
}

// The writer in the older layout: records from offset 0, payloads from
// 1,152,000, no header word, room for 36,000 records.
TEST(RecordingFileOlderLayout, WritesAndLimitsLikeTheLayoutSays) {
    // The writer is created in the older layout, so its limits come from kOlderIndexEnd instead of
    // kDataStart.
    testsupport::TempDir dir;
    const std::string path = (dir / "older.kvd").string();
    RecordingFile writer(path, RecordingFile::Create, RecordingFile::Layout::Older);
    ASSERT_TRUE(writer.Open());
    Bytes payload = testfiles::Payload(10, 7);
    common::tagINDEX first = testfiles::Record(0, 10, testfiles::kFullArea, 0);
    first.data = payload.data();
    ASSERT_TRUE(writer.Append(first));
    // Append fills in the offset: the first payload goes right after the older index reserve.
    EXPECT_EQ(first.offset, RecordingFile::kOlderIndexEnd);
    // With 32-byte records the reserve holds kOlderIndexEnd / 32 of them (1,152,000 / 32 =
    // 36,000); this loop adds 35,999 after the first, which fills it exactly.
    for (uint32_t i = 1; i < RecordingFile::kOlderIndexEnd / 32; ++i) {
        common::tagINDEX record = testfiles::Record(i, 0);
        ASSERT_TRUE(writer.Append(record)) << i;
    }
    common::tagINDEX extra = testfiles::Record(99'999, 0);
    // The 36,001st record has no room in the index and is refused.
    EXPECT_FALSE(writer.Append(extra));
    ASSERT_TRUE(writer.Close());

    const Bytes bytes = testfiles::ReadFile(path);
    // Only the first record has a payload (10 bytes), so the file ends 10 bytes after the index
    // reserve.
    EXPECT_EQ(bytes.size(), RecordingFile::kOlderIndexEnd + 10);
    EXPECT_EQ(testfiles::HeaderWordOf(bytes), 1u);  // the first record: type 1, flags 0
    RecordingFile reader(path, RecordingFile::SharedRead);
    ASSERT_TRUE(reader.Open());
    EXPECT_EQ(reader.records().size(), 36'000u);
    EXPECT_EQ(reader.records().front().offset, RecordingFile::kOlderIndexEnd);
}

TEST_F(RecordingCutOutputTest, ADamagedFirstOffsetDoesNotMoveTheDataStart) {
    // The first record's payload said to lie inside the index: the composed
    // frame at 0 goes without it, and every payload still goes after the
    // index reserve.
    Bytes bytes = CellRecording::EveryHundredMs().Build();
    // Byte 28 of the first 32-byte record is its payload offset; 40 points inside the index.
    platform::WriteLe32(bytes.data() + RecordingFile::kHeaderSize + 28, 40);
    WriteSource(bytes);
    CutReport report;
    ASSERT_TRUE(CutTo(output_, report)) << report.reason;
    const celltest::Output written = celltest::ReadOutput(output_, CellRecording::EveryHundredMs());
    // The output's data start stays at kDataStart despite the damaged offset.
    EXPECT_EQ(written.firstOffset, RecordingFile::kDataStart);
    ASSERT_EQ(written.records.size(), 7u);
    EXPECT_TRUE(written.records[0].shows.empty());  // black: nothing decoded
    // The composed frame at the join shows records 1 to 6 but not record 0, whose payload could
    // not be used.
    EXPECT_EQ(written.records[3].shows, (std::set<size_t>{1, 2, 3, 4, 5, 6}));
}

// Three ways for the output to be the source file itself; the two links give a different path to
// the same file.
enum class SameFile { Directly, BySymbolicLink, ByHardLink };

class RecordingCutOntoTheSource : public RecordingCutOutputTest,
                                  public testing::WithParamInterface<std::tuple<SameFile, RecordingFile::OpenMode>> {};

TEST_P(RecordingCutOntoTheSource, IsRefusedAndTheSourceStays) {
    const auto [how, mode] = GetParam();
    std::string output = source_;
    if (how == SameFile::BySymbolicLink) {
        output = (dir_ / "link.kvd").string();
        fs::create_symlink(source_, output);
    } else if (how == SameFile::ByHardLink) {
        output = (dir_ / "other.kvd").string();
        fs::create_hard_link(source_, output);
    }
    // Taken after any link is made, so the link is expected to remain and nothing else to appear.
    const std::vector<std::string> before = Names();
    CutReport report;
    EXPECT_FALSE(CutTo(output, report, mode));
    EXPECT_EQ(report.reason, output + " is the source recording");
    EXPECT_EQ(testfiles::ReadFile(source_), sourceBytes_);
    EXPECT_EQ(Names(), before);
}

// Every way of naming the source in both open modes: 3 × 2 = 6 instances.
INSTANTIATE_TEST_SUITE_P(Cut, RecordingCutOntoTheSource,
                         testing::Combine(testing::Values(SameFile::Directly, SameFile::BySymbolicLink,
                                                          SameFile::ByHardLink),
                                          testing::Values(RecordingFile::SharedRead, RecordingFile::Update)));

// A second RecordingFile holds the output open, in each mode in turn; the cut is refused and the
// output and folder stay unchanged.
TEST_F(RecordingCutOutputTest, AnOutputHeldOpenIsRefusedAndKept) {
    testfiles::WriteFile(output_, CellRecording().Full(0).Cell(5).Build());
    const Bytes earlier = testfiles::ReadFile(output_);
    for (const auto mode : {RecordingFile::SharedRead, RecordingFile::Update}) {
        SCOPED_TRACE(mode);
        // The holder is destroyed at the end of each loop pass, so the cut after the loop finds
        // the output free.
        RecordingFile holder(output_, mode);  // a player, or a recorder's lock
        ASSERT_TRUE(holder.Open());
        CutReport report;
        EXPECT_FALSE(CutTo(output_, report));
        EXPECT_EQ(report.reason, output_ + " is open in a player or recorder");
        EXPECT_EQ(testfiles::ReadFile(output_), earlier);
        EXPECT_EQ(Names(), (std::vector<std::string>{"cut.kvd", "lesson.kvd"}));
    }
    CutReport report;
    EXPECT_TRUE(CutTo(output_, report)) << report.reason;  // once nobody holds it
}

// Cutting through a symbolic link writes the target; the link stays a link and is not replaced by
// a regular file.
TEST_F(RecordingCutOutputTest, ASymbolicLinkAsOutputIsFollowed) {
    const std::string target = (dir_ / "target.kvd").string();
    testfiles::WriteFile(target, CellRecording().Full(0).Build());
    const std::string link = (dir_ / "link.kvd").string();
    fs::create_symlink(target, link);
    CutReport report;
    ASSERT_TRUE(CutTo(link, report)) << report.reason;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(celltest::ReadOutput(target, CellRecording::EveryHundredMs()).records.size(), 7u);
}

// Each case writes its own source, and the cut must fail with the given reason, leaving the folder
// holding only the source.
TEST_F(RecordingCutOutputTest, RefusedCutsWriteNothing) {
    struct Case {
        std::string name;
        std::vector<CutSpan> spans;
        Bytes source;
        std::string reason;
    };
    Bytes pastTheEnd = CellRecording::EveryHundredMs().Build();
    // Removing the last byte leaves the last record's payload one byte short.
    pastTheEnd.resize(pastTheEnd.size() - 1);  // the last payload lacks a byte
    Bytes hugeSize = CellRecording::EveryHundredMs().Build();
    // The size field of record 8 is set to 0x7FFFFFF0, which is 2,147,483,632, the number the
    // expected reason names. Its offset is read back from the built bytes so that the text matches
    // whatever the builder wrote.
    platform::WriteLe32(hugeSize.data() + RecordingFile::kHeaderSize + 32 * 8 + 8, 0x7FFFFFF0);
    const std::string hugeOffset = std::to_string(platform::ReadLe32(hugeSize.data() + 4 + 32 * 8 + 28));
    // A width of 20,000 exceeds the 16,384-pixel side limit. 8000 × 8000 is 64,000,000 pixels,
    // against the 33,177,600 of 7680 × 4320, which the message says fits.
    const Bytes tooWide = CellRecording().Add({0, celltest::Entry::Broken, {0, 0, 20000, 16}}).Cell(100).Build();
    const Bytes tooLarge = CellRecording().Add({0, celltest::Entry::Broken, {0, 0, 8000, 8000}}).Cell(100).Build();
    const std::vector<Case> cases = {
        {"a start after its end", {{300, 500}, {700, 600}}, CellRecording::EveryHundredMs().Build(),
         "span 700-600 starts after its end"},
        {"a payload past the end of the file", {{300, 500}}, pastTheEnd, "cannot read the payload of record 9"},
        {"a size larger than the file", {{300, 500}}, hugeSize,
         "cannot read the payload of record 8 (2147483632 bytes at " + hugeOffset + ") from " + source_},
        {"an area larger than a picture", {}, tooWide,
         "the recorded area (0,0)-(20000,16) is no picture the cut can compose (sides of 1 to 16384 pixels)"},
        {"an area whose picture is too large", {}, tooLarge,
         "the recorded area (0,0)-(8000,8000) is larger than the cut can compose: 8000 × 8000 pixels, more than the "
         "96 MiB a picture may take (an 8K screen, 7680 × 4320, fits)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSource(c.source);
        CutReport report;
        EXPECT_FALSE(CutTo(output_, report, RecordingFile::SharedRead, c.spans));
        // Only the expected prefix is compared, so a reason may carry more text after it.
        EXPECT_EQ(report.reason.substr(0, c.reason.size()), c.reason);
        EXPECT_EQ(Names(), std::vector<std::string>{"lesson.kvd"});
    }
}

// A recording opened by URL, or one never opened, is refused before any output is made. The second
// call overwrites report.reason.
TEST(RecordingCut, OnlyALocalRecordingOpenToReadIsCut) {
    testsupport::TempDir dir;
    const std::string path = (dir / "lesson.kvd").string();
    testfiles::WriteFile(path, CellRecording::EveryHundredMs().Build());
    CutReport report;
    RecordingFile url("http://127.0.0.1:9/lesson.kvd", RecordingFile::SharedRead);
    EXPECT_FALSE(url.Cut((dir / "cut.kvd").string(), {}, report));
    EXPECT_EQ(report.reason, "a recording opened by URL cannot be cut");
    RecordingFile closed(path, RecordingFile::SharedRead);
    EXPECT_FALSE(closed.Cut((dir / "cut.kvd").string(), {}, report));
    EXPECT_EQ(report.reason, "the recording is not open to read");
    EXPECT_FALSE(fs::exists(dir / "cut.kvd"));
}

// A write that fails midway (the file size limit of a child process) fails
// the cut: no output where there was none, an earlier one intact, and no
// temporary file left.
TEST_F(RecordingCutOutputTest, AWriteFailureMidwayLeavesNoOutput) {
    // Runs once without a file at the output path and once over an earlier output.
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier output" : "without an earlier output");
        if (earlier) testfiles::WriteFile(output_, CellRecording().Full(0).Cell(5).Build());
        const Bytes before = earlier ? testfiles::ReadFile(output_) : Bytes{};
        // The size limit is set in a forked child so that it does not touch the test process; the
        // child reports through its exit status, and _exit skips the exit handlers it inherited.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Room for the pre-fill and a few payloads.
            testsupport::FileSizeLimit limit(RecordingFile::kDataStart + 2000);
            RecordingFile file(source_, RecordingFile::SharedRead);
            CutReport report;
            const bool failedAsExpected = file.Open() && !file.Cut(output_, {{300, 500}}, report) &&
                                          report.reason.find(std::strerror(EFBIG)) != std::string::npos;
            _exit(failedAsExpected ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(fs::exists(output_), earlier);
        if (earlier) {
            EXPECT_EQ(testfiles::ReadFile(output_), before);
        }
        // The source, plus the earlier output if there was one: any other name would be a leftover
        // file.
        EXPECT_EQ(Names().size(), earlier ? 2u : 1u);
    }
}

}  // namespace
