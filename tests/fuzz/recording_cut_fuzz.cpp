// Cuts a recording made of arbitrary bytes: the index as loaded, then
// MarkCut, Retime, the plan of the output and the joins' pictures decoded
// from whatever the payloads hold, written to a file in a temporary folder.
// The spans come from the recording's own times, so that records are
// removed and joins composed. Recorded areas over a million pixels are left
// alone: their pictures take seconds to clear and find nothing the small
// ones do not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/recording_file.h"
#include "tests/support/memory_file.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int64_t kLargestArea = 1 << 20;

// In memory where there is a tmpfs: every run writes a file of 10 MB.
const std::string& OutputPath() {
    static const testsupport::TempDir folder = [] {
        if (std::filesystem::is_directory("/dev/shm")) setenv("TMPDIR", "/dev/shm", 1);
        return testsupport::TempDir();
    }();
    static const std::string path = (folder / "cut.kvd").string();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::MemoryFile input(data, size);
    if (!input.ok()) return 0;
    common::RecordingFile file(input.path(), common::RecordingFile::SharedRead);
    if (!file.Open()) return 0;
    const auto& records = file.records();
    const common::Rect& area = records.front().rect;
    const int64_t width = int64_t{area.right} - area.left;
    const int64_t height = int64_t{area.bottom} - area.top;
    if (width > 0 && height > 0 && (width > kLargestArea || height > kLargestArea || width * height > kLargestArea)) {
        return 0;
    }
    // A span from the time of the record a third in to the one two thirds
    // in, and one at the very end (in the caller's order, unsorted).
    const uint32_t a = records[records.size() / 3].time;
    const uint32_t b = records[records.size() * 2 / 3].time;
    std::vector<common::CutSpan> spans = {{file.duration(), file.duration()}, {a < b ? a : b, a < b ? b : a}};
    common::CutReport report;
    file.Cut(OutputPath(), spans, report);
    return 0;
}
