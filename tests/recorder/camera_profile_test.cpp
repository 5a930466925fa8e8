// The camera recorders' profiles: the quality rows, the custom profile and
// the matching of codec formats.

#include "recorder/camera_profile.h"

#include <gtest/gtest.h>

#include "platform/media/media_device.h"
#include "platform/media/wm_codec_info.h"

namespace {

using platform::MakeFourCC;
using platform::WmMajorType;
using platform::WmMediaType;
using platform::WmProfile;
using recorder::AudioStreamParams;
using recorder::VideoStreamParams;

// The compression code that every WMV1 video stream is expected to carry.
constexpr uint32_t kWmv1 = MakeFourCC('W', 'M', 'V', '1');

// One row of the quality table: audio bitrate, sample rate and channels, then the video bitrate
// and codec quality that CameraAudioParams and CameraVideoParams must give.
struct QualityRow {
    int32_t quality;
    uint32_t audioBitrate;
    uint32_t sampleRate;
    uint16_t channels;
    uint32_t videoBitrate;
    uint32_t codecQuality;
};

class QualityRows : public ::testing::TestWithParam<QualityRow> {};

// Builds the custom profile for one audio stream and one 640x480 video stream, and checks each
// stream field against the row.
TEST_P(QualityRows, CustomProfileOfCameraAndMicrophoneMode) {
    const QualityRow& row = GetParam();
    const auto audio = recorder::CameraAudioParams(row.quality);
    const auto video = recorder::CameraVideoParams(row.quality, 640, 480);
    ASSERT_TRUE(audio && video);
    WmProfile profile;
    // Takes the audio parameters, an optional script bitrate (none here), a video stream count of
    // 1, the video array and the output profile.
    ASSERT_EQ(recorder::CreateCustomProfile(&*audio, std::nullopt, 1, &*video, &profile), platform::kMediaOk);

    EXPECT_EQ(profile.name, "Custom Profile");
    EXPECT_EQ(profile.version, 0x70000u);
    ASSERT_EQ(profile.streams.size(), 2u);
    // Audio always comes first and gets stream number 1; the video stream gets 2.
    const platform::WmStreamConfig& a = profile.streams[0];
    EXPECT_EQ(a.streamNumber, 1);
    EXPECT_EQ(a.streamName, "Audio Stream");
    EXPECT_EQ(a.connectionName, "Audio");
    EXPECT_EQ(a.bitrate, row.audioBitrate);
    ASSERT_NE(a.mediaType.Wave(), nullptr);
    EXPECT_EQ(a.mediaType.Wave()->formatTag, 0x161);
    EXPECT_EQ(a.mediaType.Wave()->samplesPerSec, row.sampleRate);
    EXPECT_EQ(a.mediaType.Wave()->channels, row.channels);

    const platform::WmStreamConfig& v = profile.streams[1];
    EXPECT_EQ(v.streamNumber, 2);
    EXPECT_EQ(v.streamName, "Video Stream");
    EXPECT_EQ(v.connectionName, "Video");
    EXPECT_EQ(v.bitrate, row.videoBitrate);
    EXPECT_EQ(v.quality, row.codecQuality);
    // The expected key frame spacings are 200,000,000 for an argument of 20 and 40,000,000 for an
    // argument of 4, which is ten million units per step.
    EXPECT_EQ(v.maxKeyFrameSpacing, 200'000'000);
    const platform::VideoInfoHeader* info = v.mediaType.Video();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->bmiHeader.compression, kWmv1);
    EXPECT_EQ(info->bitRate, row.videoBitrate);
    // Ten million divided by the frame rate: 333,333 goes with 30 frames a second, as 666,666 goes
    // with 15 in the video format test.
    EXPECT_EQ(info->avgTimePerFrame, 333333);
    EXPECT_EQ(info->bmiHeader.width, 640);
    EXPECT_EQ(info->bmiHeader.height, 480);
    EXPECT_EQ(info->target, (platform::MediaRect{0, 0, 640, 480}));
    EXPECT_EQ(info->source, (platform::MediaRect{0, 0, 640, 480}));
    // With only one video stream, there is nothing to make mutually exclusive.
    EXPECT_TRUE(profile.exclusions.empty());
}

// Rows 2 and 3 share their audio settings; row 3 only raises the video bitrate, from 524,288 to
// 2,097,152.
INSTANTIATE_TEST_SUITE_P(Table, QualityRows,
                         ::testing::Values(QualityRow{0, 8000, 8000, 1, 131072, 30},
                                           QualityRow{1, 16000, 16000, 2, 262144, 60},
                                           QualityRow{2, 32000, 32000, 2, 524288, 90},
                                           QualityRow{3, 32000, 32000, 2, 2097152, 120}));

// Only qualities 0 to 3 have a row; anything else gives an empty optional from each lookup.
TEST(QualityRows, OutsideTheTableThereAreNoValues) {
    for (int32_t quality : {-1, 4, 5}) {
        EXPECT_FALSE(recorder::CameraQualityValues(quality)) << quality;
        EXPECT_FALSE(recorder::CameraAudioParams(quality)) << quality;
        EXPECT_FALSE(recorder::CameraVideoParams(quality, 640, 480)) << quality;
    }
}

// Camera-only mode accepts quality 4 as well: quality 0 picks one stock profile, 1 to 4 pick
// another, and 5 or -1 pick none.
TEST(CameraOnlyProfile, ChosenByQuality) {
    EXPECT_EQ(recorder::CameraOnlyProfileId(0), "{8C45B4C7-4AEB-4F78-A5EC-88420B9DADEF}");
    for (int32_t quality : {1, 2, 3, 4}) {
        EXPECT_EQ(recorder::CameraOnlyProfileId(quality), "{6E2A6955-81DF-4943-BA50-68A986A708F6}") << quality;
    }
    EXPECT_FALSE(recorder::CameraOnlyProfileId(5));
    EXPECT_FALSE(recorder::CameraOnlyProfileId(-1));
}

// Audio formats for the matching tables: tag, rate, channels, bytes a
// second, block alignment; the extra bytes tell equal formats apart.
WmMediaType Wave(uint32_t bitsPerSecond, uint16_t blockAlign, uint8_t mark, uint32_t rate = 32000,
                 uint16_t channels = 2, uint16_t tag = 0x161) {
    // Starts from the stock format and then overrides the tag, block alignment and extra byte, so
    // that one entry can match or fail on a single field.
    WmMediaType type = platform::MakeWma2Format(rate, channels, bitsPerSecond);
    platform::WaveFormat& wave = *type.Wave();
    wave.formatTag = tag;
    wave.blockAlign = blockAlign;
    wave.extra = {mark};
    return type;
}

// Puts the first half of the formats into codec "first" and the rest into "second".
platform::WmProfileManager ManagerWith(std::vector<WmMediaType> formats) {
    platform::WmCodecInfo info;
    info.audioCodecs.push_back({"first", {}});
    info.audioCodecs.push_back({"second", {}});
    // Half in each codec, so that the walk crosses codecs.
    for (size_t i = 0; i < formats.size(); ++i) {
        // With one format, size/2 is 0, so it goes to "second"; with four formats, indexes 0 and 1
        // go to "first" and 2 and 3 go to "second".
        info.audioCodecs[i < formats.size() / 2 ? 0 : 1].formats.push_back(formats[i]);
    }
    return platform::WmProfileManager(info);
}

// One matching scenario: the formats installed, whether the smallest block alignment is preferred,
// the expected result, and the extra byte of the format that should win.
struct MatchCase {
    const char* name;
    std::vector<WmMediaType> formats;
    bool preferSmall;
    platform::MediaResult result;
    uint8_t keptMark;  // extra byte of the format kept
};

class AudioFormatMatching : public ::testing::TestWithParam<MatchCase> {};

// Asks for tag 0x161, 32,000 bits a second, 32,000 Hz and two channels, the same values the Wave
// helper uses by default.
TEST_P(AudioFormatMatching, KeepsTheRightFormat) {
    const MatchCase& c = GetParam();
    WmProfile profile;
    const platform::MediaResult result =
        recorder::AddAudioStream(0x161, 32000, 32000, 2, c.preferSmall, profile, ManagerWith(c.formats));
    EXPECT_EQ(result, c.result);
    // A failed match must leave the profile without streams.
    if (result != platform::kMediaOk) {
        EXPECT_TRUE(profile.streams.empty());
        return;
    }
    ASSERT_EQ(profile.streams.size(), 1u);
    const platform::WmStreamConfig& stream = profile.streams[0];
    const platform::WaveFormat& kept = *stream.mediaType.Wave();
    EXPECT_EQ(kept.extra, std::vector<uint8_t>{c.keptMark});
    EXPECT_EQ(stream.streamNumber, 1);
    // The stream bitrate comes from the kept format's bytes per second; for example, 4,031 × 8 =
    // 32,248.
    EXPECT_EQ(stream.bitrate, kept.avgBytesPerSec * 8);
    EXPECT_EQ(stream.mediaType.subtype, 0x161u);
    EXPECT_TRUE(stream.mediaType.fixedSizeSamples);
    EXPECT_FALSE(stream.mediaType.temporalCompression);
    // Samples have a fixed size, which equals the block alignment of the kept format.
    EXPECT_EQ(stream.mediaType.sampleSize, kept.blockAlign);
}

const auto kNotInstalled = platform::kMediaAudioCodecNotInstalled;

// The bitrate cases bracket the tolerance: 248 bits away still matches, 256 bits away does not.
// Among the matches, block alignment picks the winner, and a tie goes to the later format.
INSTANTIATE_TEST_SUITE_P(
    Table, AudioFormatMatching,
    ::testing::Values(
        MatchCase{"Exact", {Wave(32000, 256, 1)}, true, platform::kMediaOk, 1},
        // Bit rates are whole bytes a second: 32,248 is 4,031 bytes.
        MatchCase{"JustInsideAbove", {Wave(32248, 256, 1)}, true, platform::kMediaOk, 1},
        MatchCase{"JustInsideBelow", {Wave(31752, 256, 1)}, true, platform::kMediaOk, 1},
        MatchCase{"DifferenceOf256Above", {Wave(32256, 256, 1)}, true, kNotInstalled, 0},
        MatchCase{"DifferenceOf256Below", {Wave(31744, 256, 1)}, true, kNotInstalled, 0},
        MatchCase{"OtherRate", {Wave(32000, 256, 1, 44100)}, true, kNotInstalled, 0},
        MatchCase{"OtherChannels", {Wave(32000, 256, 1, 32000, 1)}, true, kNotInstalled, 0},
        MatchCase{"OtherTag", {Wave(32000, 256, 1, 32000, 2, 0x160)}, true, kNotInstalled, 0},
        MatchCase{"SmallestBlockAlignment",
                  {Wave(32000, 300, 1), Wave(32000, 200, 2), Wave(32000, 400, 3), Wave(32000, 250, 4)}, true,
                  platform::kMediaOk, 2},
        MatchCase{"TieOnSmallGoesToTheLater",
                  {Wave(32000, 200, 1), Wave(32000, 300, 2), Wave(32000, 200, 3), Wave(32000, 250, 4)}, true,
                  platform::kMediaOk, 3},
        MatchCase{"LargestBlockAlignment",
                  {Wave(32000, 300, 1), Wave(32000, 400, 2), Wave(32000, 200, 3), Wave(32000, 250, 4)}, false,
                  platform::kMediaOk, 2},
        MatchCase{"TieOnLargeGoesToTheLater",
                  {Wave(32000, 400, 1), Wave(32000, 300, 2), Wave(32000, 400, 3), Wave(32000, 250, 4)}, false,
                  platform::kMediaOk, 3},
        MatchCase{"NonMatchingFormatsDoNotCount",
                  {Wave(32000, 300, 1), Wave(64000, 100, 2), Wave(32000, 100, 3, 16000), Wave(32000, 250, 4)}, true,
                  platform::kMediaOk, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// A format without a wave header makes AddAudioStream return kMediaFail, even when a match came
// before it, and no stream is added.
TEST(AudioFormatMatching, FormatWithoutWaveFormatEndsTheWalk) {
    WmMediaType notWave = Wave(32000, 256, 9);
    notWave.format = std::monostate{};
    WmProfile profile;
    // Also after a match: the walk ends at that format.
    EXPECT_EQ(recorder::AddAudioStream(0x161, 32000, 32000, 2, true, profile,
                                       ManagerWith({Wave(32000, 256, 1), notWave})),
              platform::kMediaFail);
    EXPECT_TRUE(profile.streams.empty());
}

// The default manager must have a matching format for every row of the quality table.
TEST(AudioFormatMatching, InstalledCodecHasEveryQualityRow) {
    for (int32_t quality = 0; quality <= 3; ++quality) {
        const auto audio = recorder::CameraAudioParams(quality);
        WmProfile profile;
        EXPECT_EQ(recorder::AddAudioStream(audio->formatTag, audio->bitrate, audio->sampleRate, audio->channels, true,
                                           profile, platform::WmProfileManager()),
                  platform::kMediaOk)
            << quality;
    }
}

// WMV3 is not among the default manager's video formats, so both the single stream and the whole
// profile fail with the video codec error.
TEST(VideoFormat, MissingFourCCFailsTheProfile) {
    WmProfile profile;
    EXPECT_EQ(recorder::AddVideoStream(profile, platform::WmProfileManager(), 2, MakeFourCC('W', 'M', 'V', '3'),
                                       524288, 640, 480, 30, 90, 20),
              platform::kMediaVideoCodecNotInstalled);

    auto audio = recorder::CameraAudioParams(2);
    auto video = recorder::CameraVideoParams(2, 640, 480);
    video->fourCC = MakeFourCC('W', 'M', 'V', '3');
    profile.name = "untouched";
    EXPECT_EQ(recorder::CreateCustomProfile(&*audio, std::nullopt, 1, &*video, &profile),
              platform::kMediaVideoCodecNotInstalled);
    // A failed build must leave the caller's profile untouched, down to its name.
    EXPECT_EQ(profile.name, "untouched");
}

// The first format has no video header and is skipped, not treated as a failure. Its bitCount of
// 12 marks the second format, so the check shows it was used.
TEST(VideoFormat, FormatsWithoutVideoInfoAreSkipped) {
    platform::WmCodecInfo info;
    WmMediaType bare = platform::MakeVideoFormat(kWmv1);
    bare.format = std::monostate{};
    WmMediaType good = platform::MakeVideoFormat(kWmv1);
    good.Video()->bmiHeader.bitCount = 12;
    info.videoCodecs.push_back({"codec", {bare, good}});
    WmProfile profile;
    ASSERT_EQ(recorder::AddVideoStream(profile, platform::WmProfileManager(info), 2, kWmv1, 1000, 32, 16, 15, 0, 4),
              platform::kMediaOk);
    const platform::WmStreamConfig& stream = profile.streams.at(0);
    EXPECT_EQ(stream.mediaType.Video()->bmiHeader.bitCount, 12);
    EXPECT_EQ(stream.mediaType.Video()->avgTimePerFrame, 666666);
    // 4 × 10,000,000, on the same scale as 20 giving 200,000,000.
    EXPECT_EQ(stream.maxKeyFrameSpacing, 40'000'000);
}

// Checks argument problems: a null audio, profile or video pointer, a video count of 64, and a
// sample rate for which no audio format is installed.
TEST(CustomProfile, BadArguments) {
    const auto audio = *recorder::CameraAudioParams(2);
    const auto video = *recorder::CameraVideoParams(2, 640, 480);
    WmProfile profile;
    EXPECT_EQ(recorder::CreateCustomProfile(nullptr, std::nullopt, 1, &video, &profile), platform::kMediaInvalidArg);
    EXPECT_EQ(recorder::CreateCustomProfile(&audio, std::nullopt, 1, &video, nullptr), platform::kMediaInvalidArg);
    EXPECT_EQ(recorder::CreateCustomProfile(&audio, std::nullopt, 1, nullptr, &profile), platform::kMediaInvalidArg);
    // Sixty-four copies of one valid video stream; the count alone makes the call fail.
    std::vector<VideoStreamParams> many(64, video);
    EXPECT_EQ(recorder::CreateCustomProfile(&audio, std::nullopt, 64, many.data(), &profile),
              platform::kMediaInvalidArg);
    // No audio format at 11,025 Hz.
    AudioStreamParams odd = audio;
    odd.sampleRate = 11025;
    EXPECT_EQ(recorder::CreateCustomProfile(&odd, std::nullopt, 1, &video, &profile),
              platform::kMediaAudioCodecNotInstalled);
}

// Two video streams and a script: audio is stream 1, the videos are 2 and 3, the script is 4. Both
// videos are listed together in one exclusion.
TEST(CustomProfile, SeveralVideoStreamsAndAScript) {
    const auto audio = *recorder::CameraAudioParams(1);
    const std::vector<VideoStreamParams> videos = {*recorder::CameraVideoParams(1, 320, 240),
                                                   *recorder::CameraVideoParams(2, 640, 480)};
    WmProfile profile;
    // The second argument is the script stream's bitrate, checked below as 500.
    ASSERT_EQ(recorder::CreateCustomProfile(&audio, 500, 2, videos.data(), &profile), platform::kMediaOk);
    ASSERT_EQ(profile.streams.size(), 4u);
    EXPECT_EQ(profile.streams[2].streamNumber, 3);
    ASSERT_EQ(profile.exclusions.size(), 1u);
    EXPECT_EQ(profile.exclusions[0].type, "{D6E22A01-35DA-11D1-9034-00A0C90349BE}");
    EXPECT_EQ(profile.exclusions[0].streams, (std::vector<uint16_t>{2, 3}));
    const platform::WmStreamConfig& script = profile.streams[3];
    EXPECT_EQ(script.streamType, WmMajorType::Script);
    EXPECT_EQ(script.streamNumber, 4);
    EXPECT_EQ(script.streamName, "Script Stream");
    EXPECT_EQ(script.connectionName, "Script");
    EXPECT_EQ(script.bitrate, 500u);
    EXPECT_FALSE(script.mediaType.fixedSizeSamples);
    // Audio with video streams prefers the smallest block alignment; with
    // none it takes the largest.
    WmProfile audioOnly;
    // A video count of 0 with a null array is accepted and gives an audio-only profile.
    ASSERT_EQ(recorder::CreateCustomProfile(&audio, std::nullopt, 0, nullptr, &audioOnly), platform::kMediaOk);
    EXPECT_EQ(audioOnly.streams.size(), 1u);
}

}  // namespace
