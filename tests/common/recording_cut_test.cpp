// The cut's timeline: spans put in order, records marked and retimed, and
// the records of the output (copies and composed full frames).
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/cut_span.h"
#include "common/recording_file.h"
#include "tests/common/cell_recording.h"
#include "tests/common/cut_output.h"
#include "tests/support/temp_dir.h"

namespace {

using celltest::CellRecording;
using celltest::ExpectedRecord;
using common::CutReport;
using common::CutSpan;
using common::RecordingFile;
using Spans = std::vector<CutSpan>;

std::string SpansText(const Spans& spans) {
    std::string text;
    for (const CutSpan& span : spans) text += " {" + std::to_string(span.start) + "," + std::to_string(span.end) + "}";
    return text;
}

// ---- spans ------------------------------------------------------------------

struct SpansCase {
    Spans given;
    Spans normalised;
};

void PrintTo(const SpansCase& c, std::ostream* os) { *os << SpansText(c.given); }

class CutSpansTable : public testing::TestWithParam<SpansCase> {};

TEST_P(CutSpansTable, AreSortedAndMerged) {
    Spans spans = GetParam().given;
    std::string reason;
    ASSERT_TRUE(common::NormaliseCutSpans(spans, reason)) << reason;
    EXPECT_EQ(SpansText(spans), SpansText(GetParam().normalised));
}

INSTANTIATE_TEST_SUITE_P(Cut, CutSpansTable,
                         testing::Values(SpansCase{{}, {}},
                                         SpansCase{{{550, 700}, {300, 500}}, {{300, 500}, {550, 700}}},
                                         SpansCase{{{900, 950}, {0, 10}, {300, 500}},
                                                   {{0, 10}, {300, 500}, {900, 950}}},
                                         // overlapping, nested, sharing an end, one ms apart
                                         SpansCase{{{300, 500}, {400, 700}}, {{300, 700}}},
                                         SpansCase{{{300, 700}, {400, 500}}, {{300, 700}}},
                                         SpansCase{{{500, 700}, {300, 500}}, {{300, 700}}},
                                         SpansCase{{{300, 500}, {501, 600}}, {{300, 600}}},
                                         SpansCase{{{300, 500}, {502, 600}}, {{300, 500}, {502, 600}}},
                                         SpansCase{{{7, 7}, {7, 7}}, {{7, 7}}},
                                         SpansCase{{{0, 4294967295u}, {10, 20}}, {{0, 4294967295u}}}));

TEST(CutSpans, AStartAfterItsEndIsRefused) {
    Spans spans = {{100, 200}, {501, 500}};
    std::string reason;
    EXPECT_FALSE(common::NormaliseCutSpans(spans, reason));
    EXPECT_EQ(reason, "span 501-500 starts after its end");
    EXPECT_EQ(SpansText(spans), " {100,200} {501,500}");
}

// ---- the timeline and the output -------------------------------------------

class RecordingCutTest : public testing::Test {
protected:
    std::string Write(const CellRecording& recording, const std::string& name = "lesson.kvd") {
        const std::string path = (dir_ / name).string();
        testfiles::WriteFile(path, recording.Build());
        return path;
    }

    testsupport::TempDir dir_;
};

struct TimelineCase {
    std::string name;
    CellRecording source;
    Spans spans;
    // After MarkCut: every record's time, and which were removed.
    std::vector<uint32_t> marked;
    std::set<size_t> removed;
    // After Retime: the kept records' times.
    std::vector<uint32_t> retimed;
    std::vector<ExpectedRecord> output;
    uint32_t headerWord;
};

void PrintTo(const TimelineCase& c, std::ostream* os) { *os << c.name; }

class RecordingCutTimeline : public RecordingCutTest, public testing::WithParamInterface<TimelineCase> {};

TEST_P(RecordingCutTimeline, MarksRetimesAndWrites) {
    const TimelineCase& c = GetParam();
    const std::string path = Write(c.source);
    Spans spans = c.spans;
    std::string reason;
    ASSERT_TRUE(common::NormaliseCutSpans(spans, reason));

    // The two steps alone, on an object of their own.
    {
        RecordingFile file(path, RecordingFile::SharedRead);
        ASSERT_TRUE(file.Open());
        std::vector<uint32_t> recorded;
        for (const auto& record : file.records()) recorded.push_back(record.time);
        for (size_t p = 1; p < recorded.size(); ++p) file.MarkCut(p, spans, recorded[p]);
        std::vector<uint32_t> marked;
        std::set<size_t> removed;
        for (size_t p = 0; p < file.records().size(); ++p) {
            marked.push_back(file.records()[p].time);
            if (file.records()[p].type == 0) removed.insert(p);
        }
        EXPECT_EQ(marked, c.marked);
        EXPECT_EQ(removed, c.removed);
        file.Retime();
        std::vector<uint32_t> retimed;
        for (const auto& record : file.records()) {
            if (record.type != 0 && record.size != 1) retimed.push_back(record.time);
        }
        EXPECT_EQ(retimed, c.retimed);
    }

    RecordingFile file(path, RecordingFile::SharedRead);
    ASSERT_TRUE(file.Open());
    CutReport report;
    const std::string output = (dir_ / "cut.kvd").string();
    ASSERT_TRUE(file.Cut(output, c.spans, report)) << report.reason;
    EXPECT_FALSE(file.opened());
    const celltest::Output written = celltest::ReadOutput(output, c.source);
    EXPECT_EQ(written.headerWord, c.headerWord);
    EXPECT_EQ(written.firstOffset, RecordingFile::kDataStart);
    celltest::ExpectOutput(written, c.source, c.output);
    EXPECT_EQ(report.recordsIn, c.source.entries().size());
    EXPECT_EQ(report.recordsOut, c.output.size());
}

using Rows = std::vector<ExpectedRecord>;
constexpr int16_t kFull = 1;
constexpr int16_t kPart = 2;

// A full frame at 0 with key-frame markers around it, then cells; a marker
// inside the span stays.
CellRecording WithMarkers() {
    CellRecording recording;
    recording.Full(0).Cell(100).Cell(200).Marker(300).Full(300).Cell(400).Cell(500);
    return recording;
}

// Without any span: records that share one time (frames stamped while the
// clock was paused) and a first record at 0 become composed frames.
CellRecording PausedFrames() {
    CellRecording recording;
    recording.Full(0).Cell(100).Cell(200).Cell(200).Cell(200).Cell(300);
    return recording;
}

// A first record that is not at 0 is copied; a record that does not decode
// is left out of the composed picture.
CellRecording LateStartWithBrokenRecord() {
    CellRecording recording;
    recording.Full(40).Cell(100).Broken(200).Cell(300).Cell(400).Cell(500);
    return recording;
}

// A record that does not decode over another one: the picture is pasted
// from every record then, so the one beneath shows.
CellRecording BrokenOverAnother() {
    CellRecording recording;
    recording.Full(0).Cell(100).Add({200, celltest::Entry::Broken, CellRecording::CellRect(1)}).Cell(200);
    return recording;
}

INSTANTIATE_TEST_SUITE_P(
    Cut, RecordingCutTimeline,
    testing::Values(
        // The worked example: the records at 300, 400 and 500 go; the one at
        // 600 is bumped to 501, and after Retime the kept ones read 0, 100,
        // 200, 300, 499, 599, 699. The join at 300 holds every record up to
        // the one that was at 600.
        TimelineCase{"OneSpan", CellRecording::EveryHundredMs(), {{300, 500}},
                     {0, 100, 200, 300, 300, 300, 501, 700, 800, 900}, {3, 4, 5},
                     {0, 100, 200, 300, 499, 599, 699},
                     Rows{{1, kFull, 0, std::nullopt, {0}},
                          {1, kPart, 100, 1, {}},
                          {1, kPart, 200, 2, {}},
                          {1, kFull, 300, std::nullopt, {0, 1, 2, 3, 4, 5, 6}},
                          {1, kPart, 499, 7, {}},
                          {1, kPart, 599, 8, {}},
                          {1, kPart, 699, 9, {}}},
                     228},
        // Two spans: the record at 600 lies in the second span by the time
        // it was recorded at, so it goes although the first span bumps it to
        // 501; the join after 700 holds everything up to the record at 800.
        TimelineCase{"TwoSpans", CellRecording::EveryHundredMs(), {{550, 700}, {300, 500}},
                     {0, 100, 200, 300, 300, 300, 350, 350, 701, 900}, {3, 4, 5, 6, 7},
                     {0, 100, 200, 300, 499},
                     Rows{{1, kFull, 0, std::nullopt, {0}},
                          {1, kPart, 100, 1, {}},
                          {1, kPart, 200, 2, {}},
                          {1, kFull, 300, std::nullopt, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
                          {1, kPart, 499, 9, {}}},
                     164},
        // A span without records still counts (40 ms) for the span after it.
        TimelineCase{"EmptySpanCounts", CellRecording::EveryHundredMs(), {{10, 50}, {300, 500}},
                     {0, 100, 200, 260, 260, 260, 501, 700, 800, 900}, {3, 4, 5},
                     {0, 100, 200, 260, 459, 559, 659},
                     Rows{{1, kFull, 0, std::nullopt, {0}},
                          {1, kPart, 100, 1, {}},
                          {1, kPart, 200, 2, {}},
                          {1, kFull, 260, std::nullopt, {0, 1, 2, 3, 4, 5, 6}},
                          {1, kPart, 459, 7, {}},
                          {1, kPart, 559, 8, {}},
                          {1, kPart, 659, 9, {}}},
                     228},
        // The marker at 300 stays; the full frame after it goes with the cell
        // at 400, and the join shows the picture from that full frame on.
        TimelineCase{"MarkerInsideASpan", WithMarkers(), {{250, 450}},
                     {0, 100, 200, 300, 250, 250, 451}, {4, 5},
                     {0, 100, 200, 300},
                     Rows{{1, kFull, 0, std::nullopt, {0}},
                          {1, kPart, 100, 1, {}},
                          {1, kPart, 200, 2, {}},
                          {1, kFull, 300, std::nullopt, {4, 5, 6}}},
                     132},
        // A span right after a first record at 0: the record after the span
        // follows the first one by 50 ms (its distance to the span's first
        // removed record), not at 551 where marking left it.
        TimelineCase{"SpanAfterAFirstRecordAtZero", CellRecording::EveryHundredMs(), {{50, 550}},
                     {0, 50, 50, 50, 50, 50, 551, 700, 800, 900}, {1, 2, 3, 4, 5},
                     {0, 50, 199, 299, 399},
                     Rows{{1, kFull, 0, std::nullopt, {0}},
                          {1, kFull, 50, std::nullopt, {0, 1, 2, 3, 4, 5, 6}},
                          {1, kPart, 199, 7, {}},
                          {1, kPart, 299, 8, {}},
                          {1, kPart, 399, 9, {}}},
                     164},
        TimelineCase{"PausedFrames", PausedFrames(), {},
                     {0, 100, 200, 200, 200, 300}, {},
                     {0, 100, 200, 200, 200, 300},
                     Rows{{1, kFull, 0, std::nullopt, {0}},
                          {1, kPart, 100, 1, {}},
                          {1, kPart, 200, 2, {}},
                          {1, kFull, 200, std::nullopt, {0, 1, 2, 3, 4}},
                          {1, kPart, 300, 5, {}}},
                     164},
        TimelineCase{"LateStartWithBrokenRecord", LateStartWithBrokenRecord(), {{150, 350}},
                     {40, 100, 150, 150, 351, 500}, {2, 3},
                     {40, 100, 150, 299},
                     Rows{{1, kFull, 40, 0, {}},
                          {1, kPart, 100, 1, {}},
                          {1, kFull, 150, std::nullopt, {0, 1, 3, 4}},
                          {1, kPart, 299, 5, {}}},
                     132},
        TimelineCase{"BrokenOverAnother", BrokenOverAnother(), {},
                     {0, 100, 200, 200}, {},
                     {0, 100, 200, 200},
                     Rows{{1, kFull, 0, std::nullopt, {0}},
                          {1, kPart, 100, 1, {}},
                          {1, kPart, 200, 2, {}},
                          {1, kFull, 200, std::nullopt, {0, 1, 3}}},
                     132}),
    [](const testing::TestParamInfo<TimelineCase>& info) { return info.param.name; });

}  // namespace
