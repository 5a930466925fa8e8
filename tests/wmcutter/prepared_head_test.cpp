// Heads prepared ahead on a second reader of the source against heads
// decoded in their turn: the same temporary file, byte for byte, whatever
// was prepared besides; prepared heads nobody takes stop with the reader.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/com/hresult.h"
#include "tests/platform/media/wm_fixtures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "wmcutter/creader.h"
#include "wmcutter/cwmv_file.h"
#include "wmcutter/temp_file.h"

namespace {

using platform::com::S_OK;
using wmcutter::CReader;

using Segment = std::pair<uint64_t, uint64_t>;  // ms

// The temporary file of each segment's head pass, after `prepare` prepared
// heads on the reader.
template <typename Prepare>
std::vector<std::string> HeadFiles(const std::vector<Segment>& segments, Prepare prepare) {
    CReader reader;
    EXPECT_EQ(reader.Open(mediatest::CutSourceFile().string()), S_OK);
    prepare(reader);
    testsupport::TempDir folder;
    wmcutter::TempFile temp((folder / "out.wmv").string());
    wmcutter::CWmvFile unused;
    std::vector<std::string> files;
    for (const auto& [start, end] : segments) {
        EXPECT_EQ(reader.SetParams(start, end, true, true, true), S_OK);
        EXPECT_EQ(reader.ReadSamples(unused, &temp), S_OK);
        EXPECT_GT(reader.HeadFrameCount(), 0u);
        files.push_back(testsupport::ReadFileBytes(temp.Path()));
    }
    reader.Close();
    return files;
}

TEST(PreparedHead, WritesTheHeadAsADecodingInItsTurnDoes) {
    // Key frames every 10 s: heads of 3 and 56 frames.
    const std::vector<Segment> segments = {{19'700, 30'000}, {44'400, 60'000}};
    const std::vector<std::string> expected = HeadFiles(segments, [](CReader&) {});
    ASSERT_EQ(expected.size(), 2u);

    const struct {
        const char* name;
        std::vector<Segment> prepared;
    } cases[] = {
        {"each head prepared", segments},
        {"the second head only", {segments[1]}},
        // Only the two prepared last are kept: the first head is decoded in
        // its turn.
        {"more heads than are kept", {segments[0], {30'000, 40'000}, segments[1]}},
        {"other segments, refused ones and one never cut", {{40'000, 30'000}, {19'700, 29'000}, {50'000, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto files = HeadFiles(segments, [&](CReader& reader) {
            for (const auto& [start, end] : c.prepared) reader.PrepareHead(start, end);
        });
        EXPECT_EQ(files, expected);
    }
}

}  // namespace
