// The read-ahead of the head re-encode against the reader read directly:
// the same samples in the same order up to the stop sample, an owner that
// goes before the reading ends, and a reader's failure passed on.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/media/wm_sync_reader.h"
#include "tests/platform/media/wm_fixtures.h"
#include "wmcutter/cro_stream.h"
#include "wmcutter/sample_read_ahead.h"

namespace {

using platform::kMediaNoMoreSamples;
using platform::kMediaOk;
using platform::MediaResult;
using platform::WmSample;
using platform::WmSyncReader;
using wmcutter::SampleReadAhead;

constexpr uint64_t kMs = 10'000;

// A sample as a test compares it: its stream, time and flags, and its
// bytes or its picture.
struct Seen {
    uint16_t number = 0;
    uint64_t time = 0;
    uint32_t flags = 0;
    std::vector<uint8_t> content;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << "{stream " << seen.number << ", " << seen.time / kMs << " ms, flags " << seen.flags << ", "
               << seen.content.size() << " bytes}";
}

Seen SeenOf(const WmSample& sample) {
    Seen seen{sample.streamNumber, sample.time, sample.flags, {}};
    if (sample.IsDecoded()) {
        seen.content = sample.PackedPicture();
    } else {
        seen.content.assign(sample.Data(), sample.Data() + sample.Size());
    }
    return seen;
}

std::unique_ptr<WmSyncReader> OpenCutSource() {
    auto stream = std::make_unique<wmcutter::CROStream>();
    EXPECT_EQ(stream->Open(mediatest::CutSourceFile().string()), kMediaOk);
    auto reader = std::make_unique<WmSyncReader>();
    EXPECT_EQ(reader->OpenStream(std::move(stream)), kMediaOk);
    return reader;
}

uint16_t VideoNumber(const WmSyncReader& reader) {
    const platform::WmStreamConfig* video = reader.Profile().FindStream(platform::WmMajorType::Video);
    return video ? video->streamNumber : 0;
}

// What the reader gives read directly, up to and with the first sample of
// `stopStream` at or after `stopTime`.
std::vector<Seen> ReadDirectly(WmSyncReader& reader, uint16_t stopStream, uint64_t stopTime) {
    std::vector<Seen> seen;
    WmSample sample;
    while (reader.GetNextSample(sample) == kMediaOk) {
        seen.push_back(SeenOf(sample));
        if (sample.streamNumber == stopStream && sample.time >= stopTime) break;
    }
    return seen;
}

TEST(SampleReadAhead, GivesWhatTheReaderGivesUpToTheStopSample) {
    std::unique_ptr<WmSyncReader> reader = OpenCutSource();
    const uint16_t video = VideoNumber(*reader);
    ASSERT_NE(video, 0);
    // The cut source has a key frame every 10 s.
    const struct {
        const char* name;
        bool decoded;
        bool videoSelected;
        uint64_t start;
        uint64_t duration;
        uint64_t stop;
    } cases[] = {
        {"decoded pictures from 3 frames before a key frame to it", true, true, 19'700 * kMs, 10'300 * kMs,
         20'000 * kMs},
        {"compressed samples of a range that ends before the stop", false, true, 12'000 * kMs, 3'000 * kMs,
         20'000 * kMs},
        {"sound alone: no sample of the stop stream", false, false, 19'700 * kMs, 300 * kMs, 20'000 * kMs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(reader->SetReadStreamSamples(video, !c.decoded), kMediaOk);
        ASSERT_EQ(reader->SetStreamsSelected(video, c.videoSelected), kMediaOk);
        ASSERT_EQ(reader->SetRange(c.start, c.duration), kMediaOk);
        const std::vector<Seen> expected = ReadDirectly(*reader, video, c.stop);
        ASSERT_FALSE(expected.empty());

        ASSERT_EQ(reader->SetRange(c.start, c.duration), kMediaOk);
        std::vector<Seen> seen;
        SampleReadAhead samples(*reader, video, c.stop);
        WmSample sample;
        MediaResult result = kMediaOk;
        while ((result = samples.Next(sample)) == kMediaOk) seen.push_back(SeenOf(sample));
        EXPECT_EQ(result, kMediaNoMoreSamples);
        EXPECT_EQ(samples.Next(sample), kMediaNoMoreSamples);
        EXPECT_EQ(seen, expected);
    }
}

TEST(SampleReadAhead, AnOwnerThatGoesEarlyStopsTheReadingAndGetsTheReaderBack) {
    std::unique_ptr<WmSyncReader> reader = OpenCutSource();
    const uint16_t video = VideoNumber(*reader);
    ASSERT_EQ(reader->SetReadStreamSamples(video, false), kMediaOk);
    ASSERT_EQ(reader->SetRange(19'700 * kMs, 0), kMediaOk);
    const std::vector<Seen> expected = ReadDirectly(*reader, video, 20'000 * kMs);

    for (const size_t taken : {size_t{0}, size_t{1}, SampleReadAhead::kDepth + 1}) {
        SCOPED_TRACE(taken);
        ASSERT_EQ(reader->SetRange(0, 0), kMediaOk);
        {
            // Unstopped, the reading would go on to the end of the file.
            SampleReadAhead samples(*reader, video, UINT64_MAX);
            WmSample sample;
            for (size_t i = 0; i < taken; ++i) ASSERT_EQ(samples.Next(sample), kMediaOk);
        }
        ASSERT_EQ(reader->SetRange(19'700 * kMs, 0), kMediaOk);
        EXPECT_EQ(ReadDirectly(*reader, video, 20'000 * kMs), expected);
    }
}

TEST(SampleReadAhead, PassesTheReadersFailureOn) {
    WmSyncReader unopened;
    SampleReadAhead samples(unopened, 1, 0);
    WmSample sample;
    EXPECT_EQ(samples.Next(sample), platform::kMediaUnexpected);
    EXPECT_EQ(samples.Next(sample), platform::kMediaUnexpected);
}

}  // namespace
