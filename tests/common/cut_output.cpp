/*
 * Reads a cut's output file back into rows and compares them with expected rows. ReadOutput walks
 * the index slots from the layout's first slot to its end and stops at the first unwritten slot.
 * It matches each payload byte for byte against the source recording's payloads to mark it as a
 * copy; otherwise it decodes the payload as a full frame and notes which source records its cells
 * show. ExpectOutput then checks type, flags, time and copy source row by row, and compares each
 * composed picture with the one painted from the source.
 */
#include "tests/common/cut_output.h"

#include <gtest/gtest.h>

#include "common/recording_file.h"

namespace celltest {
namespace {

using common::RecordingFile;

// What quality 40 may change in a solid block of the grid.
constexpr int kPictureTolerance = 8;

// Formats a set as {a,b,c} so a mismatch prints readably; a comma goes in once the text holds more
// than the opening brace.
std::string SetText(const std::set<size_t>& values) {
    std::string text = "{";
    for (const size_t value : values) text += (text.size() > 1 ? "," : "") + std::to_string(value);
    return text + "}";
}

}  // namespace

Output ReadOutput(const std::string& path, const CellRecording& source, bool older) {
    const Bytes bytes = testfiles::ReadFile(path);
    Output output;
    output.headerWord = testfiles::HeaderWordOf(bytes);
    // The older layout keeps its index from the file's start to kOlderIndexEnd; the current one
    // starts after the header and ends at the offset the header word gives.
    const size_t first = older ? 0 : RecordingFile::kHeaderSize;
    const size_t end = older ? RecordingFile::kOlderIndexEnd : output.headerWord;
    // Refuses a file too short for its index, or one whose index end lies past the file, before
    // any slot is read.
    if (bytes.size() < (older ? RecordingFile::kOlderIndexEnd : RecordingFile::kDataStart) || end > bytes.size()) {
        ADD_FAILURE() << "the output is too short: " << bytes.size() << " bytes";
        return output;
    }
    for (size_t at = first; at + common::index_record::kSize <= end; at += common::index_record::kSize) {
        common::tagINDEX record;
        common::index_record::Decode(bytes.data() + at, record);
        // The first unwritten slot ends the index; no slot after it is read.
        if (record.size == common::index_record::kUnwritten) break;
        if (output.records.empty()) output.firstOffset = record.offset;
        // Summed in 64 bits, so offset plus size cannot wrap round and pass the check.
        if (uint64_t{record.offset} + record.size > bytes.size()) {
            ADD_FAILURE() << "record " << output.records.size() << " points past the end of the file";
            break;
        }
        OutputRecord row;
        row.type = record.type;
        row.flags = record.flags;
        row.time = record.time;
        const Bytes payload(bytes.begin() + record.offset, bytes.begin() + record.offset + record.size);
        for (size_t i = 0; i < source.entries().size(); ++i) {
            // Empty source payloads (markers) are skipped, so an empty output payload never counts
            // as a copy; when several payloads match, the last one wins.
            if (!source.PayloadOf(i).empty() && source.PayloadOf(i) == payload) row.copyOf = i;
        }
        if (!row.copyOf) {
            EXPECT_EQ(record.rect, kArea) << "record " << output.records.size() << " is neither copied nor composed";
            row.picture = DecodeArea(payload.data(), payload.size());
            row.shows = source.Shown(row.picture);
        }
        output.records.push_back(row);
    }
    return output;
}

void ExpectOutput(const Output& output, const CellRecording& source, const std::vector<ExpectedRecord>& expected) {
    ASSERT_EQ(output.records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("output record " + std::to_string(i));
        const OutputRecord& got = output.records[i];
        const ExpectedRecord& want = expected[i];
        EXPECT_EQ(got.type, want.type);
        EXPECT_EQ(got.flags, want.flags);
        EXPECT_EQ(got.time, want.time);
        EXPECT_EQ(got.copyOf, want.copyOf);
        if (want.copyOf) continue;
        EXPECT_EQ(SetText(got.shows), SetText(want.shows));
        // The expected picture is the source painted from record 0 through the highest shown
        // record; with none shown, through record 0 alone.
        const size_t last = want.shows.empty() ? 0 : *want.shows.rbegin();
        EXPECT_LE(LargestDifference(got.picture, source.Expected(0, last)), kPictureTolerance);
    }
}

}  // namespace celltest
