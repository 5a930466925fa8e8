#pragma once
// Reads a cut's output for the tests: the records as stored (flags as
// written, not as a reader recomputes them), each told apart as a copy of a
// source record or a composed full frame, and what a composed frame shows.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/common/cell_recording.h"

namespace celltest {

struct OutputRecord {
    int16_t type = 0;
    int16_t flags = 0;
    uint32_t time = 0;
    // A copy: the source record whose payload it carries.
    std::optional<size_t> copyOf;
    // A composed frame over the whole area: the records its picture shows,
    // and its picture.
    std::set<size_t> shows;
    Picture picture;
};

struct Output {
    uint32_t headerWord = 0;  // the first word, whatever the layout
    uint32_t firstOffset = 0;  // where the first payload lies
    std::vector<OutputRecord> records;
};

// Reads the output at `path` of a cut of `source`, in the current layout or
// the older one; fails the test when a record is neither a copy nor a full
// frame.
Output ReadOutput(const std::string& path, const CellRecording& source, bool older = false);

// A row of an expected output: type, flags and time as stored; a copy of
// source record `copyOf`, or (copyOf none) a full frame whose picture shows
// the source records `shows`: the picture the source shows once the last of
// them has been painted.
struct ExpectedRecord {
    int16_t type;
    int16_t flags;
    uint32_t time;
    std::optional<size_t> copyOf;
    std::set<size_t> shows;
};

// Checks the output against the rows, and each composed frame's picture
// against the one painted from the source (quality 40 within a few levels).
void ExpectOutput(const Output& output, const CellRecording& source, const std::vector<ExpectedRecord>& expected);

}  // namespace celltest
