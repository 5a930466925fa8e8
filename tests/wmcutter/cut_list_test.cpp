// The cut list: its numbers, and the kept segments it gives for a source of
// a known duration, with a line on the diagnostics for every odd entry.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"
#include "tests/wmcutter/cut_output.h"
#include "wmcutter/cquillet_job.h"
#include "wmcutter/cut_list_number.h"

namespace {

using wmcutter::KeptSegment;

// Each case pairs a text with the milliseconds ReadCutListSeconds should give and whether the
// whole text was read as a number. For example, "-1" gives -1000 ms, which wraps to 2^32 - 1000 =
// 4'294'966'296, while "30,5" reads as 30 s with wholeNumber false because ",5" is left over.
TEST(CutListNumber, ReadsSecondsAsAtofDoesAndTruncatesToMilliseconds) {
    const struct {
        const char* text;
        uint32_t milliseconds;
        bool wholeNumber;
    } cases[] = {
        {"12.3456", 12'345, true},  // truncated, not rounded
        {"1.005", 1'004, true},     // the double below 1.005
        {"33.3", 33'300, true},
        {" +2.5e1 ", 25'000, true},
        {".5", 500, true},
        {"5.", 5'000, true},
        {"-1", 4'294'966'296u, true},
        {"1e400", 4'294'967'295u, true},  // beyond a double: clamped
        {"-1e400", 0, true},
        {"1e-400", 0, true},
        {"4294967.296", 0, true},  // 2^32 ms: the low 32 bits
        {"30,5", 30'000, false},
        {"1e", 1'000, false},
        {"1e+", 1'000, false},
        {"0x1A", 0, false},
        {"inf", 0, false},
        {"nan", 0, false},
        {"", 0, false},
        {"abc", 0, false},
        {"-", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const wmcutter::CutListValue value = wmcutter::ReadCutListSeconds(c.text);
        EXPECT_EQ(value.milliseconds, c.milliseconds);
        EXPECT_EQ(value.wholeNumber, c.wholeNumber);
    }
}

// Splits the diagnostics with getline, so a final newline adds no empty line and empty text gives
// no lines; the line count is then the number of notes.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(LoadCutList, KeepsWhatLiesBetweenTheSpansToRemove) {
    constexpr uint32_t kDuration = 60'000;
    std::string manyLines = "[cutlist]\n";
    std::vector<KeptSegment> manySegments;
    uint32_t previousEnd = 0;
    // The C library's atof is the reference for what each number gives.
    const auto milliseconds = [](const char* text) { return static_cast<uint32_t>(std::atof(text) * 1000.0); };
    // Span i removes i*150+50 to i*150+100 ms. For i = 2 that is 350 to 400, written with a
    // 30-digit zero-padded whole part, so each line is 69 characters.
    for (uint32_t i = 0; i < 300; ++i) {
        // Leading zeros make every line longer than 39 characters.
        char start[48];
        char end[48];
        std::snprintf(start, sizeof start, "%030u.%03u", (i * 150 + 50) / 1000, (i * 150 + 50) % 1000);
        std::snprintf(end, sizeof end, "%030u.%03u", (i * 150 + 100) / 1000, (i * 150 + 100) % 1000);
        manyLines += std::string(start) + "=" + end + "\n";
        // Each kept segment runs from the previous span's end to this span's start, both converted
        // as atof does. The last span ends at 299*150+100 = 44'950 ms, so the closing segment
        // below runs from there to the duration.
        manySegments.push_back({previousEnd, milliseconds(start)});
        previousEnd = milliseconds(end);
    }
    manySegments.push_back({previousEnd, kDuration});

    // Segments are expected as the entries give them, empty or reversed ones included, such as
    // {20'000, 20'000} for adjacent spans or {20'000, 15'000} for overlapping ones. notes is the
    // expected number of diagnostic lines.
    const struct {
        const char* name;
        std::optional<std::string> file;  // none: no file
        std::vector<KeptSegment> segments;
        size_t notes;
    } cases[] = {
        {"no file", std::nullopt, {{0, kDuration}}, 1},
        {"no section", "[other]\n10=20\n", {{0, kDuration}}, 1},
        {"an empty section", "[cutlist]\n\n[other]\n10=20\n", {{0, kDuration}}, 1},
        {"from 0", "[cutlist]\n0=5\n", {{5'000, kDuration}}, 0},
        {"adjacent spans", "[cutlist]\n10=20\n20=30\n", {{0, 10'000}, {20'000, 20'000}, {30'000, kDuration}}, 0},
        {"beyond the end", "[cutlist]\n50=999\n", {{0, 50'000}}, 0},
        {"a span after the end", "[cutlist]\n10=20\n70=80\n5=6\n", {{0, 10'000}, {20'000, kDuration}}, 1},
        {"truncated", "[cutlist]\n12.3456=13\n", {{0, 12'345}, {13'000, kDuration}}, 0},
        {"just below", "[cutlist]\n1.005=2\n", {{0, 1'004}, {2'000, kDuration}}, 0},
        {"a decimal comma", "[cutlist]\n30,5=40\n", {{0, 30'000}, {40'000, kDuration}}, 1},
        {"no \"=\"", "[cutlist]\n5\n", {{5'000, kDuration}}, 0},
        {"no end", "[cutlist]\n5=\n", {{0, 5'000}, {0, kDuration}}, 1},
        {"a negative start", "[cutlist]\n-1=5\n", {{0, kDuration}}, 1},
        {"a start beyond a double", "[cutlist]\n1e400=5\n", {{0, kDuration}}, 1},
        {"reversed", "[cutlist]\n10=5\n", {{0, 10'000}, {5'000, kDuration}}, 1},
        {"overlapping", "[cutlist]\n10=20\n15=30\n", {{0, 10'000}, {20'000, 15'000}, {30'000, kDuration}}, 1},
        {"300 lines over 39 characters", manyLines, manySegments, 0},
        {"CR LF", "[cutlist]\r\n10=20\r\n30.5=40\r\n", {{0, 10'000}, {20'000, 30'500}, {40'000, kDuration}}, 0},
    };
    testsupport::TempDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path cutList = folder / "cut.ini";
        // One file name serves every case, so the previous case's file is removed first; the
        // no-file case relies on this. Removing a missing file only returns false.
        std::filesystem::remove(cutList);
        // Binary mode keeps the CR LF case's "\r\n" as written.
        if (c.file) std::ofstream(cutList, std::ios::binary) << *c.file;
        std::ostringstream diagnostics;
        wmcutter::CQuilletJob job("source.wmv", "output.wmv", cutList.string(), diagnostics);
        job.LoadCutList(kDuration);
        EXPECT_EQ(job.Segments(), c.segments);
        const std::vector<std::string> notes = Lines(diagnostics.str());
        EXPECT_EQ(notes.size(), c.notes) << diagnostics.str();
        // rfind with position 0 matches only at the start, so every note must begin with the
        // "quillet: " prefix.
        for (const std::string& note : notes) EXPECT_EQ(note.rfind("quillet: ", 0), 0u) << note;
    }
}

TEST(LoadCutList, ASourceWithoutDurationKeepsNothing) {
    testsupport::TempDir folder;
    cuttest::WriteCutList(folder / "cut.ini", {"10=20"});
    std::ostringstream diagnostics;
    wmcutter::CQuilletJob job("source.wmv", "output.wmv", (folder / "cut.ini").string(), diagnostics);
    // With a duration of 0, the entry 10=20 starts after the end, so nothing is kept.
    job.LoadCutList(0);
    EXPECT_TRUE(job.Segments().empty());
    EXPECT_EQ(Lines(diagnostics.str()).size(), 2u) << diagnostics.str();  // no duration; the entry starts after it
}

}  // namespace
