// The Windows Media reader against ffmpeg-made files: every sample as
// ffprobe lists it, the header as its bytes say, ranges from any point, and
// decoded pictures as ffmpeg decodes them.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <tuple>

#include "platform/media/memory_read_stream.h"
#include "platform/media/wm_sync_reader.h"
#include "tests/platform/media/asf_header.h"
#include "tests/platform/media/wm_fixtures.h"
#include "tests/support/ffprobe.h"
#include "tests/support/media_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::kMediaNoMoreSamples;
using platform::kMediaOk;
using platform::WmSample;
using platform::WmSyncReader;

constexpr uint64_t kMs = 10'000;

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::unique_ptr<WmSyncReader> OpenReader(const std::filesystem::path& file) {
    auto reader = std::make_unique<WmSyncReader>();
    EXPECT_EQ(reader->OpenStream(std::make_unique<platform::MemoryReadStream>(ReadBytes(file))), kMediaOk);
    return reader;
}

// A sample as a test compares it: stream number, time in ms, key flag
// (video only: FFmpeg marks every audio sample a key), size.
struct Seen {
    uint16_t number = 0;
    int64_t ms = 0;
    bool key = false;
    uint32_t size = 0;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << "{stream " << seen.number << ", " << seen.ms << " ms, key " << seen.key << ", " << seen.size
               << " bytes}";
}

struct Delivery {
    std::vector<Seen> seen;
    std::vector<WmSample> samples;
};

Delivery ReadRange(WmSyncReader& reader, uint16_t videoNumber) {
    Delivery delivery;
    for (;;) {
        WmSample sample;
        const platform::MediaResult result = reader.GetNextSample(sample);
        if (result == kMediaNoMoreSamples) break;
        EXPECT_EQ(result, kMediaOk);
        if (result != kMediaOk) break;
        const bool video = sample.streamNumber == videoNumber;
        delivery.seen.push_back({sample.streamNumber, static_cast<int64_t>(sample.time / kMs),
                                 video && (sample.flags & platform::kWmSampleCleanPoint),
                                 static_cast<uint32_t>(sample.IsDecoded() ? 0 : sample.Size())});
        delivery.samples.push_back(std::move(sample));
    }
    return delivery;
}

// ffprobe's packets with the stream numbers of the header (in index order).
std::vector<Seen> ProbedSamples(const std::filesystem::path& file, const mediatest::AsfHeader& header) {
    std::vector<Seen> seen;
    for (const testsupport::ProbedPacket& packet : testsupport::ProbePackets(file)) {
        const bool video = packet.codecType == "video";
        seen.push_back({header.streams.at(static_cast<size_t>(packet.streamIndex)).number, packet.ptsMs,
                        video && packet.key, packet.size});
    }
    return seen;
}

class WholeFile : public testing::TestWithParam<mediatest::FixtureFile> {};

TEST_P(WholeFile, SamplesHeaderAndDurationsAreTheFiles) {
    const std::filesystem::path file = GetParam().make();
    const mediatest::AsfHeader header = mediatest::ReadAsfHeader(file);
    ASSERT_TRUE(header.ok);
    std::unique_ptr<WmSyncReader> reader = OpenReader(file);
    const platform::WmProfile& profile = reader->Profile();

    EXPECT_EQ(reader->Duration(), header.Duration());
    ASSERT_EQ(profile.streams.size(), header.streams.size());
    uint16_t videoNumber = 0;
    for (size_t i = 0; i < profile.streams.size(); ++i) {
        const platform::WmStreamConfig& stream = profile.streams[i];
        const mediatest::AsfStreamHeader& expected = header.streams[i];
        EXPECT_EQ(stream.streamNumber, expected.number);
        if (expected.video) {
            videoNumber = stream.streamNumber;
            ASSERT_NE(stream.mediaType.Video(), nullptr);
            const platform::VideoInfoHeader& video = *stream.mediaType.Video();
            EXPECT_EQ(video.bmiHeader.compression, expected.bitmap.compression);
            EXPECT_EQ(video.bmiHeader.width, expected.bitmap.width);
            EXPECT_EQ(video.bmiHeader.height, expected.bitmap.height);
            EXPECT_EQ(video.extra, expected.videoExtra);
        } else {
            ASSERT_NE(stream.mediaType.Wave(), nullptr);
            EXPECT_EQ(*stream.mediaType.Wave(), expected.wave);
        }
    }

    ASSERT_EQ(reader->SetRange(0, 0), kMediaOk);
    const Delivery all = ReadRange(*reader, videoNumber);
    EXPECT_EQ(all.seen, ProbedSamples(file, header));

    // Each sample lasts to its stream's next; the last video frame the mean
    // frame time (also the profile's), the last audio sample its size at the
    // stream's byte rate.
    for (const platform::WmStreamConfig& stream : profile.streams) {
        std::vector<const WmSample*> own;
        for (const WmSample& sample : all.samples) {
            if (sample.streamNumber == stream.streamNumber) own.push_back(&sample);
        }
        ASSERT_GE(own.size(), 2u);
        for (size_t k = 0; k + 1 < own.size(); ++k) EXPECT_EQ(own[k]->duration, own[k + 1]->time - own[k]->time);
        if (const platform::VideoInfoHeader* video = stream.mediaType.Video()) {
            const uint64_t mean = (own.back()->time - own.front()->time) / (own.size() - 1);
            EXPECT_EQ(static_cast<uint64_t>(video->avgTimePerFrame), mean);
            EXPECT_EQ(own.back()->duration, mean);
            EXPECT_GT(stream.bitrate, 0u);
        } else {
            EXPECT_EQ(own.back()->duration, own.back()->Size() * 10'000'000 / stream.mediaType.Wave()->avgBytesPerSec);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WholeFile,
                         testing::Values(mediatest::FixtureFile{"KeyPattern", &mediatest::KeyPatternFile},
                                         mediatest::FixtureFile{"RecorderFormat", &mediatest::RecorderFormatFile},
                                         mediatest::FixtureFile{"VideoOnly", &mediatest::VideoOnlyFile}),
                         [](const testing::TestParamInfo<mediatest::FixtureFile>& info) { return info.param.name; });

// The key-frame pattern as ffprobe lists it.
struct Pattern {
    std::vector<Seen> samples;
    std::vector<int64_t> keyTimes;  // video key frames, ms
    std::vector<int64_t> videoTimes;
    uint16_t video = 0;
    uint16_t audio = 0;

    int64_t LastKeyAtOrBefore(int64_t ms) const {
        int64_t found = -1;
        for (int64_t key : keyTimes) {
            if (key <= ms) found = key;
        }
        return found;
    }
    int64_t FirstVideoAtOrAfter(int64_t ms) const {
        for (int64_t time : videoTimes) {
            if (time >= ms) return time;
        }
        return -1;
    }
    // What a range delivers: in file order, video from `videoFrom`, audio
    // from `audioFrom`, both before `end`.
    std::vector<Seen> Range(int64_t videoFrom, int64_t audioFrom, int64_t end) const {
        std::vector<Seen> range;
        for (const Seen& seen : samples) {
            const int64_t from = seen.number == video ? videoFrom : audioFrom;
            if (from >= 0 && seen.ms >= from && seen.ms < end) range.push_back(seen);
        }
        return range;
    }
};

Pattern ProbePattern() {
    const std::filesystem::path file = mediatest::KeyPatternFile();
    const mediatest::AsfHeader header = mediatest::ReadAsfHeader(file);
    Pattern pattern;
    pattern.samples = ProbedSamples(file, header);
    pattern.video = header.Find(true)->number;
    pattern.audio = header.Find(false)->number;
    for (const Seen& seen : pattern.samples) {
        if (seen.number != pattern.video) continue;
        pattern.videoTimes.push_back(seen.ms);
        if (seen.key) pattern.keyTimes.push_back(seen.ms);
    }
    return pattern;
}

TEST(WmSyncReaderRange, StartsAndEndsAsTheSampleTableSays) {
    const Pattern pattern = ProbePattern();
    ASSERT_EQ(pattern.keyTimes.size(), 5u);  // forced at 0, 1, 1.04, 3.3 and 7 s
    const int64_t last = pattern.samples.back().ms;
    const int64_t key1 = pattern.keyTimes[1];
    const int64_t frameAfterKey1 = pattern.FirstVideoAtOrAfter(key1 + 1);
    constexpr int64_t kToTheEnd = INT64_MAX;
    const struct {
        const char* name;
        int64_t start;
        int64_t end;  // kToTheEnd: duration 0
        int64_t videoFrom;
        int64_t audioFrom;
    } cases[] = {
        {"on a key frame", key1, kToTheEnd, key1, key1},
        {"1 ms after a key frame", key1 + 1, kToTheEnd, key1, key1},
        {"between key frames", pattern.keyTimes[2] + 500, kToTheEnd, pattern.keyTimes[2], pattern.keyTimes[2]},
        // Before the first video sample: the sound before it is kept.
        {"before the first sample", 0, kToTheEnd, pattern.videoTimes.front(), 0},
        {"after the last sample", last + 1000, kToTheEnd, pattern.keyTimes.back(), pattern.keyTimes.back()},
        {"a frame at the end is left out", key1, frameAfterKey1 + 80, key1, key1},
        {"a frame 1 ms before the end is kept", key1, frameAfterKey1 + 81, key1, key1},
    };
    std::unique_ptr<WmSyncReader> reader = OpenReader(mediatest::KeyPatternFile());
    // One reader for every range, forwards and backwards: each range starts
    // exactly where the table says, whatever the reader read before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t duration = c.end == kToTheEnd ? 0 : static_cast<uint64_t>(c.end - c.start) * kMs;
        ASSERT_EQ(reader->SetRange(static_cast<uint64_t>(c.start) * kMs, duration), kMediaOk);
        EXPECT_EQ(ReadRange(*reader, pattern.video).seen, pattern.Range(c.videoFrom, c.audioFrom, c.end));
    }
}

TEST(WmSyncReaderRange, DecodedVideoStartsAtTheFirstFrameAtOrAfterTheStart) {
    const Pattern pattern = ProbePattern();
    // Halfway between two frames, well after a key frame: the frames from
    // the key frame on are decoded only to build the first one delivered.
    const int64_t start = pattern.keyTimes[2] + 520;
    const int64_t first = pattern.FirstVideoAtOrAfter(start);
    const int64_t end = first + 400;
    size_t frameNumber = 0;
    while (pattern.videoTimes[frameNumber] != first) ++frameNumber;
    const std::filesystem::path decoded = testsupport::FfmpegFixture(
        "pattern-frame.yuv", {"-i", mediatest::KeyPatternFile().string(), "-vf",
                              "select=eq(n\\," + std::to_string(frameNumber) + ")", "-frames:v", "1", "-f",
                              "rawvideo", "-pix_fmt", "yuv420p"});

    std::vector<Seen> expected = pattern.Range(first, first, end);
    for (Seen& seen : expected) {
        if (seen.number == pattern.video) seen.size = 0;  // pictures, not bytes
    }

    std::unique_ptr<WmSyncReader> reader = OpenReader(mediatest::KeyPatternFile());
    // First with a new decoder, then with the one the reader keeps after
    // stopping in the middle of another group of pictures and delivering
    // compressed samples in between.
    for (const bool decodedBefore : {false, true}) {
        SCOPED_TRACE(decodedBefore ? "after other ranges" : "first range");
        if (decodedBefore) {
            ASSERT_EQ(reader->SetRange(static_cast<uint64_t>(pattern.keyTimes[1]) * kMs, 200 * kMs), kMediaOk);
            ReadRange(*reader, pattern.video);
            ASSERT_EQ(reader->SetReadStreamSamples(pattern.video, true), kMediaOk);
            ASSERT_EQ(reader->SetRange(0, 500 * kMs), kMediaOk);
            ReadRange(*reader, pattern.video);
        }
        ASSERT_EQ(reader->SetReadStreamSamples(pattern.video, false), kMediaOk);
        ASSERT_EQ(reader->SetRange(static_cast<uint64_t>(start) * kMs, static_cast<uint64_t>(end - start) * kMs),
                  kMediaOk);
        const Delivery delivery = ReadRange(*reader, pattern.video);
        EXPECT_EQ(delivery.seen, expected);
        ASSERT_FALSE(delivery.samples.empty());
        const WmSample& picture = delivery.samples.front();
        ASSERT_TRUE(picture.IsDecoded());
        EXPECT_EQ(picture.Width(), 160);
        EXPECT_EQ(picture.Height(), 120);
        EXPECT_EQ(picture.PackedPicture(), ReadBytes(decoded));
    }
}

TEST(WmSyncReaderScanned, ASecondReaderTakesTheScanAndReadsAsTheFirst) {
    const Pattern pattern = ProbePattern();
    std::unique_ptr<WmSyncReader> scanned = OpenReader(mediatest::KeyPatternFile());
    WmSyncReader unopened;
    WmSyncReader second;
    EXPECT_EQ(second.OpenStreamScanned(std::make_unique<platform::MemoryReadStream>(std::vector<uint8_t>{}), unopened),
              platform::kMediaUnexpected);
    EXPECT_EQ(second.OpenStreamScanned(nullptr, *scanned), platform::kMediaPointer);
    // The first reader's own selections and delivery kinds are not taken.
    ASSERT_EQ(scanned->SetReadStreamSamples(pattern.video, false), kMediaOk);
    ASSERT_EQ(second.OpenStreamScanned(
                  std::make_unique<platform::MemoryReadStream>(ReadBytes(mediatest::KeyPatternFile())), *scanned),
              kMediaOk);
    EXPECT_EQ(second.Profile().streams, scanned->Profile().streams);
    EXPECT_EQ(second.Duration(), scanned->Duration());
    EXPECT_EQ(second.OpenStreamScanned(nullptr, second), platform::kMediaUnexpected);

    const uint64_t start = static_cast<uint64_t>(pattern.keyTimes[2] + 520) * kMs;
    ASSERT_EQ(second.SetRange(0, 0), kMediaOk);
    EXPECT_EQ(ReadRange(second, pattern.video).seen, pattern.Range(0, 0, INT64_MAX));
    ASSERT_EQ(second.SetReadStreamSamples(pattern.video, false), kMediaOk);
    ASSERT_EQ(second.SetRange(start, 0), kMediaOk);
    ASSERT_EQ(scanned->SetRange(start, 0), kMediaOk);
    const Delivery expected = ReadRange(*scanned, pattern.video);
    const Delivery delivery = ReadRange(second, pattern.video);
    EXPECT_EQ(delivery.seen, expected.seen);
    ASSERT_EQ(delivery.samples.size(), expected.samples.size());
    for (size_t i = 0; i < delivery.samples.size(); ++i) {
        if (!delivery.samples[i].IsDecoded()) continue;
        EXPECT_EQ(delivery.samples[i].PackedPicture(), expected.samples[i].PackedPicture()) << i;
    }
}

TEST(WmSyncReaderRange, DecodedVideoAfterTheLastFrameDeliversNothing) {
    const Pattern pattern = ProbePattern();
    std::unique_ptr<WmSyncReader> reader = OpenReader(mediatest::KeyPatternFile());
    ASSERT_EQ(reader->SetReadStreamSamples(pattern.video, false), kMediaOk);
    ASSERT_EQ(reader->SetRange(static_cast<uint64_t>(pattern.samples.back().ms + 1000) * kMs, 0), kMediaOk);
    WmSample sample;
    EXPECT_EQ(reader->GetNextSample(sample), kMediaNoMoreSamples);
}

}  // namespace

namespace {

// A header whose preroll is longer than the time before its first samples
// (an odd writer's, or a patched one): the time line starts at the first
// sample instead of wrapping or dropping what lies before 0, and the
// duration moves with it. A shorter preroll keeps its own time line.
TEST(WmSyncReaderTimeLine, StartsAtTheFirstSampleWhenThePrerollIsLonger) {
    const std::filesystem::path source = mediatest::KeyPatternFile();
    const mediatest::AsfHeader header = mediatest::ReadAsfHeader(source);
    ASSERT_EQ(header.preroll, 3'100u);  // ffmpeg's, its first sample at 0
    const uint16_t video = header.Find(true)->number;
    std::unique_ptr<WmSyncReader> original = OpenReader(source);
    const std::vector<Seen> originalSamples = ReadRange(*original, video).seen;
    ASSERT_FALSE(originalSamples.empty());
    const struct {
        const char* name;
        uint64_t prerollMs;
        int64_t laterMs;  // than in the source
    } cases[] = {
        {"longer than the play", 64'000, 0},
        {"longer than the time before the first samples", 5'000, 0},
        {"shorter", 1'000, 2'100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder;
        const std::filesystem::path patched = folder / "patched.wmv";
        std::filesystem::copy_file(source, patched);
        mediatest::PatchPreroll(patched, c.prerollMs);
        std::unique_ptr<WmSyncReader> reader = OpenReader(patched);
        EXPECT_EQ(reader->Duration(), original->Duration() + static_cast<uint64_t>(c.laterMs) * kMs);
        std::vector<Seen> expected = originalSamples;
        for (Seen& seen : expected) seen.ms += c.laterMs;
        EXPECT_EQ(ReadRange(*reader, video).seen, expected);
        // From the middle, too, where the reader seeks.
        ASSERT_EQ(reader->SetRange(static_cast<uint64_t>(4'000 + c.laterMs) * kMs, 0), kMediaOk);
        const std::vector<Seen> fromMiddle = ReadRange(*reader, video).seen;
        ASSERT_FALSE(fromMiddle.empty());
        EXPECT_EQ(fromMiddle.back(), expected.back());
    }
}

}  // namespace
