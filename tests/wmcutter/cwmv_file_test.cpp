// The cutter's writer: where each segment's samples land (video by the
// removed time, audio at the end marks), what it drops, decoded frames
// encoded from the earliest one written, and the profiles it refuses.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "platform/media/memory_read_stream.h"
#include "platform/media/wm_sync_reader.h"
#include "tests/platform/media/asf_header.h"
#include "tests/platform/media/sample_list.h"
#include "tests/platform/media/wm_fixtures.h"
#include "tests/support/ffprobe.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"
#include "wmcutter/cwmv_file.h"

namespace {

using platform::WmMajorType;
using platform::WmSample;
using wmcutter::CWmvFile;

constexpr uint64_t kMs = 10'000;

// The key-frame pattern, read compressed or decoded.
class PatternSource {
public:
    PatternSource() {
        std::ifstream in(mediatest::KeyPatternFile(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(reader_.OpenStream(std::make_unique<platform::MemoryReadStream>(std::move(bytes))),
                  platform::kMediaOk);
    }

    const platform::WmProfile& Profile() const { return reader_.Profile(); }
    uint16_t Number(WmMajorType type) const { return Profile().FindStream(type)->streamNumber; }

    // The first `count` samples of the stream from `startMs`.
    std::vector<WmSample> Take(WmMajorType type, size_t count, bool decoded = false, uint64_t startMs = 0) {
        reader_.SetReadStreamSamples(Number(WmMajorType::Video), !decoded);
        reader_.SetRange(startMs * kMs, 0);
        std::vector<WmSample> taken;
        WmSample sample;
        while (taken.size() < count && reader_.GetNextSample(sample) == platform::kMediaOk) {
            if (sample.streamNumber == Number(type)) taken.push_back(std::move(sample));
        }
        return taken;
    }

private:
    platform::WmSyncReader reader_;
};

// Each stream's written times (ms) in the file, by stream number.
std::map<uint16_t, std::vector<int64_t>> WrittenTimes(const std::filesystem::path& file) {
    std::map<uint16_t, std::vector<int64_t>> times;
    for (const mediatest::ListedSample& sample : mediatest::ListSamples(file)) {
        times[sample.number].push_back(sample.ms);
    }
    return times;
}

TEST(CWmvFileSegments, PlacesVideoByTheRemovedTimeAndAudioAtTheEndMarks) {
    PatternSource source;
    const WmSample video = std::move(source.Take(WmMajorType::Video, 1).front());
    const WmSample audio = std::move(source.Take(WmMajorType::Audio, 1).front());
    testsupport::TempDir folder;
    CWmvFile writer;
    writer.SetProfile(source.Profile());
    ASSERT_TRUE(writer.Open((folder / "out.wmv").string()));
    ASSERT_TRUE(writer.BeginWriting(false));

    enum Kind { Offset, Video, Audio };
    const struct {
        Kind kind;
        int64_t ms;          // sample time, or the offset
        uint32_t durationMs;
        bool written;
    } steps[] = {
        {Offset, 0, 0, true},
        {Video, 100, 40, true},   // the file's first video: base 0, at its own time
        {Video, 140, 40, true},   // video end mark 180
        {Audio, 500, 46, true},   // the file's first audio: at 0 whatever its time
        {Audio, 546, 46, true},   // audio end mark 92
        {Video, 120, 40, false},  // its written time falls: dropped and counted
        {Offset, 0, 0, true},     // both end marks become 180
        {Video, 150, 40, false},  // below the video end mark
        {Video, 170, 40, false},  // still below it
        {Video, 200, 40, true},   // reaches it: base 20, written at 200
        {Video, 190, 40, false},  // above the base, but falling: counted
        {Audio, 9000, 46, true},  // the segment's first audio: at the end mark 180
        {Offset, 1000, 0, true},  // end marks 240 and 226 become 240
        {Video, 1300, 40, true},  // written 1000 ms earlier: 300
        {Audio, 3000, 46, true},  // at the end mark 240
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "step at " << step.ms);
        const uint64_t time = static_cast<uint64_t>(step.ms) * kMs;
        const uint32_t duration = step.durationMs * 10'000;
        switch (step.kind) {
            case Offset: writer.SetTimeOffset(step.ms); break;
            case Video: EXPECT_EQ(writer.WriteVideo(time, duration, video, video.flags), step.written); break;
            case Audio: EXPECT_EQ(writer.WriteAudio(time, duration, audio, audio.flags), step.written); break;
        }
    }
    writer.Reset();
    EXPECT_EQ(writer.DroppedSamples(), 2u);

    std::map<uint16_t, std::vector<int64_t>> times = WrittenTimes(folder / "out.wmv");
    EXPECT_EQ(times[source.Number(WmMajorType::Video)], (std::vector<int64_t>{100, 140, 200, 300}));
    EXPECT_EQ(times[source.Number(WmMajorType::Audio)], (std::vector<int64_t>{0, 46, 180, 240}));
}

TEST(CWmvFileDecoded, EncodesFramesAtTheirDistanceFromTheEarliest) {
    PatternSource source;
    std::vector<WmSample> pictures = source.Take(WmMajorType::Video, 3, true, 1000);
    ASSERT_EQ(pictures.size(), 3u);
    testsupport::TempDir folder;
    CWmvFile writer;
    writer.SetProfile(source.Profile());
    ASSERT_TRUE(writer.Open((folder / "head.wmv").string()));
    ASSERT_TRUE(writer.BeginWriting(true));
    writer.SetTimeOffset(0);
    EXPECT_TRUE(writer.WriteUncompressedVideo(5'000 * kMs, pictures[0], pictures[0].flags));
    EXPECT_TRUE(writer.WriteUncompressedVideo(5'100 * kMs, pictures[1], pictures[1].flags));
    EXPECT_TRUE(writer.WriteUncompressedVideo(5'200 * kMs, pictures[2], pictures[2].flags));
    writer.Reset();

    const std::vector<mediatest::ListedSample> written = mediatest::ListSamples(folder / "head.wmv");
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].ms, 0);
    EXPECT_EQ(written[1].ms, 100);
    EXPECT_EQ(written[2].ms, 200);
    EXPECT_TRUE(written[0].key);  // a re-encoded head begins with a key frame
}

// Audio listed first with number 2, video second with number 1: decoded
// frames go to the input that encodes video, whatever the numbers say.
TEST(CWmvFileDecoded, FindsTheVideoInputByItsType) {
    PatternSource source;
    platform::WmStreamConfig audio = *source.Profile().FindStream(WmMajorType::Audio);
    platform::WmStreamConfig video = *source.Profile().FindStream(WmMajorType::Video);
    audio.streamNumber = 2;
    video.streamNumber = 1;
    platform::WmProfile profile;
    profile.streams = {audio, video};
    std::vector<WmSample> pictures = source.Take(WmMajorType::Video, 10, true);
    std::vector<WmSample> sound = source.Take(WmMajorType::Audio, 5);

    testsupport::TempDir folder;
    CWmvFile writer;
    writer.SetProfile(profile);
    ASSERT_TRUE(writer.Open((folder / "swapped.wmv").string()));
    ASSERT_TRUE(writer.BeginWriting(true));
    writer.SetTimeOffset(0);
    for (const WmSample& picture : pictures) EXPECT_TRUE(writer.WriteUncompressedVideo(picture.time, picture, 0));
    for (const WmSample& sample : sound) {
        EXPECT_TRUE(writer.WriteAudio(sample.time, static_cast<uint32_t>(sample.duration), sample, sample.flags));
    }
    writer.Reset();

    // FFmpeg's muxer numbers the file's streams in profile order.
    const mediatest::AsfHeader header = mediatest::ReadAsfHeader(folder / "swapped.wmv");
    ASSERT_EQ(header.streams.size(), 2u);
    EXPECT_TRUE(header.streams[0].audio && header.streams[0].number == 1);
    EXPECT_TRUE(header.streams[1].video && header.streams[1].number == 2);
    const testsupport::ProbedFile probed = testsupport::ProbeWithFfprobe(folder / "swapped.wmv");
    ASSERT_TRUE(probed.ok);
    ASSERT_NE(probed.Find("video"), nullptr);
    EXPECT_EQ(probed.Find("video")->codecName, "wmv2");
    EXPECT_EQ(probed.Find("video")->width, 160);
    EXPECT_EQ(probed.Find("video")->frames, 10);
    ASSERT_NE(probed.Find("audio"), nullptr);
    EXPECT_EQ(probed.Find("audio")->frames, 5);
}

TEST(CWmvFileOpen, RefusesAProfileWithAStreamNeitherAudioNorVideo) {
    PatternSource source;
    platform::WmProfile profile = source.Profile();
    platform::WmStreamConfig script = profile.CreateNewStream(WmMajorType::Script);
    script.streamNumber = 3;
    profile.streams.push_back(script);
    testsupport::TempDir folder;
    const std::filesystem::path path = folder / "kept.wmv";
    std::ofstream(path) << "earlier";

    CWmvFile writer;
    writer.SetProfile(profile);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(writer.Open(path.string()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: profile contains unrecognized media type.\n");
    EXPECT_FALSE(writer.BeginWriting(false));
    EXPECT_EQ(std::filesystem::file_size(path), 7u);  // nothing deleted or written
}

// A write past the file size limit fails (a full disk fails the same way):
// the header's fails BeginWriting; a sample's fails it, every later one
// and the end; the end's fails Reset. The system's error is named, and none
// of it counts as a sample dropped for its time.
TEST(CWmvFileWrite, AFailedWriteFailsTheLaterSamplesAndTheEnd) {
    PatternSource source;
    // Both streams, for the muxer's interleaving to let the samples through.
    const std::vector<WmSample> video = source.Take(WmMajorType::Video, 100);
    const std::vector<WmSample> audio = source.Take(WmMajorType::Audio, 100);
    ASSERT_EQ(video.size(), 100u);
    ASSERT_EQ(audio.size(), 100u);
    testsupport::TempDir folder;
    uintmax_t headerSize = 0;  // what BeginWriting puts into the file
    {
        CWmvFile writer;
        writer.SetProfile(source.Profile());
        ASSERT_TRUE(writer.Open((folder / "header.wmv").string()));
        ASSERT_TRUE(writer.BeginWriting(false));
        headerSize = std::filesystem::file_size(folder / "header.wmv");
    }
    // The limit lies at a size, or where the file stands before its end
    // (none).
    const struct {
        const char* name;
        std::optional<uintmax_t> limit;
        size_t samples;
        const char* failure;
    } cases[] = {
        {"the header", headerSize / 2, 0, "writing the header failed: File too large"},
        {"the data", headerSize + 4'000, video.size(), "writing the data failed: File too large"},
        {"the end", std::nullopt, 5, "writing the end of the file failed: File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path output = folder / "out.wmv";
        std::optional<testsupport::FileSizeLimit> limit;
        if (c.limit) limit.emplace(*c.limit);
        CWmvFile writer;
        writer.SetProfile(source.Profile());
        ASSERT_TRUE(writer.Open(output.string()));
        if (writer.BeginWriting(false)) {
            writer.SetTimeOffset(0);
            size_t written = 0;
            for (size_t i = 0; i < c.samples; ++i) {
                const WmSample& picture = video[i];
                const WmSample& sound = audio[i];
                if (writer.WriteVideo(picture.time, static_cast<uint32_t>(picture.duration), picture, picture.flags) &&
                    writer.WriteAudio(sound.time, static_cast<uint32_t>(sound.duration), sound, sound.flags)) {
                    EXPECT_EQ(written, i) << "a sample written after one failed";
                    ++written;
                }
            }
            EXPECT_EQ(written < c.samples, c.limit.has_value());
        }
        if (!limit) limit.emplace(std::filesystem::file_size(output));
        EXPECT_FALSE(writer.Reset());
        EXPECT_EQ(writer.WriteFailure(), c.failure);
        EXPECT_EQ(writer.DroppedSamples(), 0u);
    }
}

TEST(CWmvFileOpen, DoesNothingUnopened) {
    PatternSource source;
    const WmSample video = std::move(source.Take(WmMajorType::Video, 1).front());
    CWmvFile writer;
    writer.Reset();
    EXPECT_FALSE(writer.Open(""));
    EXPECT_FALSE(writer.BeginWriting(false));
    EXPECT_FALSE(writer.WriteVideo(0, 0, video, 0));
    EXPECT_FALSE(writer.WriteAudio(0, 0, video, 0));
    EXPECT_FALSE(writer.WriteUncompressedVideo(0, video, 0));
    EXPECT_TRUE(writer.Reset());
    EXPECT_EQ(writer.DroppedSamples(), 0u);
    EXPECT_EQ(writer.WriteFailure(), "");
}

}  // namespace
