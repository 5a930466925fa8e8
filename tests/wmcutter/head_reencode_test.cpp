// The head re-encode: the replacement video configuration and when FFmpeg
// cannot give one, the temporary file a head pass writes, and the source's
// profile around it.

#include <gtest/gtest.h>

#include "platform/com/hresult.h"
#include "platform/media/media_device.h"
#include "platform/media/wmv2_private_bytes.h"
#include "tests/platform/media/asf_header.h"
#include "tests/platform/media/sample_list.h"
#include "tests/platform/media/wm_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/wmcutter/cut_output.h"
#include "wmcutter/creader.h"
#include "wmcutter/cwmv_file.h"
#include "wmcutter/temp_file.h"

namespace {

using platform::MakeFourCC;
using platform::com::HRESULT;
using platform::com::S_OK;
using wmcutter::CReader;

// The cut source's codec private bytes with the top-left MV tool flipped.
std::vector<uint8_t> FlippedCodingTool() {
    // Copies the private bytes of the cut source's video stream, so the patched file differs from
    // the source in a single bit.
    std::vector<uint8_t> bytes = mediatest::ReadAsfHeader(mediatest::CutSourceFile()).Find(true)->videoExtra;
    // XOR flips only this one bit and leaves the rest of the bytes as they were.
    bytes[2] ^= 0x08;
    return bytes;
}

// Each call makes a fresh copy inside `folder`, so the patched file is deleted along with the
// TempDir. Only the video format is rewritten: std::nullopt keeps the private bytes and changes
// only the FourCC.
std::filesystem::path PatchedCutSource(const testsupport::TempDir& folder, const char* name, uint32_t fourCC,
                                       const std::optional<std::vector<uint8_t>>& privateBytes) {
    const std::filesystem::path copy = folder / name;
    std::filesystem::copy_file(mediatest::CutSourceFile(), copy);
    cuttest::PatchVideoFormat(copy, fourCC, privateBytes);
    return copy;
}

TEST(CreateVideoConfig, TheSourcesCodecWhereFfmpegWritesPicturesItsFileCanHold) {
    // Declared before `cases` so the patched copies that the initializers make still exist while
    // the loop opens them.
    testsupport::TempDir folder;
    const struct {
        const char* name;
        std::filesystem::path source;
        HRESULT result;
    } cases[] = {
        {"WMV2", mediatest::CutSourceFile(), S_OK},
        {"WMV2 with the loop filter", mediatest::LoopFilterFile(), S_OK},
        {"WMV1", mediatest::RecorderFormatFile(), S_OK},
        {"WMV2 with a coding tool FFmpeg does not use",
         PatchedCutSource(folder, "tool.wmv", MakeFourCC('W', 'M', 'V', '2'), FlippedCodingTool()),
         platform::kMediaVideoCodecNotInstalled},
        {"WMV3", PatchedCutSource(folder, "wmv3.wmv", MakeFourCC('W', 'M', 'V', '3'), std::nullopt),
         platform::kMediaVideoCodecNotInstalled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CReader reader;
        ASSERT_EQ(reader.Open(c.source.string()), S_OK);
        const int32_t width = reader.VideoPicture().width;
        const int32_t height = reader.VideoPicture().height;
        HRESULT result = S_OK;
        const std::optional<platform::WmStreamConfig> config =
            reader.CreateVideoConfig(reader.VideoStreamNumber(), reader.VideoFourCC(), reader.VideoBitRate(), width,
                                     height, reader.FrameRate(), 100, result);
        EXPECT_EQ(result, c.result);
        // A config exists exactly when the out parameter is S_OK. Codecs that are refused give no
        // config, only the error code.
        ASSERT_EQ(config.has_value(), c.result == S_OK);
        if (config) {
            const platform::VideoInfoHeader& video = *config->mediaType.Video();
            EXPECT_EQ(config->streamNumber, reader.VideoStreamNumber());
            EXPECT_EQ(config->streamName, "Video1");
            EXPECT_EQ(config->connectionName, "");
            EXPECT_EQ(config->bitrate, reader.VideoBitRate());
            EXPECT_EQ(config->quality, 100u);
            // In 100 ns units this is 20 s.
            EXPECT_EQ(config->maxKeyFrameSpacing, 200'000'000);
            EXPECT_EQ(video.bmiHeader.compression, reader.VideoFourCC());
            EXPECT_EQ(video.source, (platform::MediaRect{0, 0, width, height}));
            EXPECT_EQ(video.target, video.source);
            // Three bytes per pixel. For example, a 320×240 picture would give 230 400.
            EXPECT_EQ(video.bmiHeader.sizeImage, static_cast<uint32_t>(width * height * 3));
            // In 100 ns units: at 10 frames/s this is 1 000 000, that is 100 ms.
            EXPECT_EQ(video.avgTimePerFrame, 10'000'000 / reader.FrameRate());
            // The codec private bytes are carried over unchanged from the reader's profile, not
            // rebuilt.
            EXPECT_EQ(video.extra, reader.Profile().FindStream(platform::WmMajorType::Video)->mediaType.Video()->extra);
        }
        // Closed in each iteration so the next case's Open starts on a reader with no source.
        reader.Close();
    }
}

TEST(Wmv2PrivateBytes, FrameRateAndBitRateChangeNoPicture) {
    // Why the re-encoded heads may carry other values there than the source.
    testsupport::TempDir folder;
    std::vector<uint8_t> bytes = mediatest::ReadAsfHeader(mediatest::CutSourceFile()).Find(true)->videoExtra;
    const std::optional<platform::Wmv2PrivateBytes> own = platform::ParseWmv2PrivateBytes(bytes);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->frameRate, 10u);
    // Integer division: 150 000 / 1024 gives 146, not 146.48.
    EXPECT_EQ(own->bitRateKbit, 150'000u / 1024);
    bytes[0] = 0x08;  // 1 frame/s
    bytes[1] = 0x01;  // 1 kbit/s
    const std::filesystem::path patched =
        PatchedCutSource(folder, "fields.wmv", MakeFourCC('W', 'M', 'V', '2'), bytes);
    // Equal checksums show that the decoder's pictures do not depend on these two fields.
    EXPECT_EQ(cuttest::PictureChecksums(patched), cuttest::PictureChecksums(mediatest::CutSourceFile()));
    EXPECT_FALSE(platform::ParseWmv2PrivateBytes({0x51, 0x24, 0xB4}));
}

TEST(HeadPass, WritesTheHeadAtItsOwnTimesAndLeavesTheProfileAsItWas) {
    const struct {
        const char* name;
        std::filesystem::path source;
        std::vector<std::pair<uint64_t, uint64_t>> segments;  // ms
    } cases[] = {
        {"two heads of one source", mediatest::CutSourceFile(), {{19'700, 30'000}, {44'400, 60'000}}},
        {"29.97 frames/s", mediatest::NtscRateFile(), {{40, 1000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<mediatest::ListedSample> source = mediatest::ListSamples(c.source);
        CReader reader;
        ASSERT_EQ(reader.Open(c.source.string()), S_OK);
        const platform::WmProfile original = reader.Profile();
        testsupport::TempDir folder;
        // One temporary file serves every segment. It is read back after each pass, before the
        // next pass writes it again.
        wmcutter::TempFile temp((folder / "out.wmv").string());
        wmcutter::CWmvFile unused;
        std::optional<platform::WmStreamConfig> replacement;
        for (const auto& [start, end] : c.segments) {
            ASSERT_EQ(reader.SetParams(start, end, true, true, true), S_OK);
            ASSERT_EQ(reader.ReadSamples(unused, &temp), S_OK);
            const wmcutter::HeadPassResult& head = reader.LastHead();
            ASSERT_GT(head.frames, 0u);
            EXPECT_TRUE(head.tempWritten);
            EXPECT_EQ(head.video, S_OK);
            // Head times are in 100 ns units, so dividing by 10 000 gives ms. For the segment from
            // 19.7 s, a cleanPoint of 200 000 000 is the key frame at 20 000 ms.
            EXPECT_EQ(reader.KeyFrameTimeMs(), head.cleanPoint / 10'000);
            EXPECT_EQ(reader.Profile().streams, original.streams);
            // The codecs are searched once; every head uses what was found.
            if (!replacement) replacement = reader.ReplacementVideoConfig();
            EXPECT_EQ(reader.ReplacementVideoConfig(), replacement);

            // The head's frames in the temporary file: each at its distance
            // from the first, the first a key frame.
            std::vector<int64_t> expected;
            for (const mediatest::ListedSample& sample : source) {
                // Sample times are scaled to 100 ns units for the comparison. Only video frames
                // from the head's first frame up to, but not including, the clean point count.
                if (sample.number == reader.VideoStreamNumber() && sample.ms * 10'000 >= int64_t(head.firstFrame) &&
                    sample.ms * 10'000 < int64_t(head.cleanPoint)) {
                    // Times are made relative to the head's start. With firstFrame at 197 000 000,
                    // a sample at 19 800 ms is expected at 100 ms.
                    expected.push_back(sample.ms - int64_t(head.firstFrame / 10'000));
                }
            }
            std::vector<int64_t> written;
            bool firstIsKey = false;
            for (const mediatest::ListedSample& sample : mediatest::ListSamples(temp.Path())) {
                if (sample.number != reader.VideoStreamNumber()) continue;
                // Only the first video sample's key flag is recorded. Later samples never
                // overwrite it.
                if (written.empty()) firstIsKey = sample.key;
                written.push_back(sample.ms);
            }
            EXPECT_EQ(written, expected);
            EXPECT_TRUE(firstIsKey);
        }
        reader.Close();
        // Closing the reader discards the replacement it found, so a later source searches the
        // codecs again.
        EXPECT_FALSE(reader.ReplacementVideoConfig());
    }
}

}  // namespace
