/*
 * Checks the Windows Media profile layer and the encoders behind the ASF writer. Built-in profiles
 * loaded by identifier must carry one stream of the expected type, number, bitrate and encoder,
 * and the writer must accept them unchanged. Profiles check stream numbers when a stream is added
 * or reconfigured. The writer refuses profiles it cannot encode and stores none of them. Encoder
 * opening raises low WMA bitrates to a floor and refuses streams it cannot encode. The installed
 * codec list offers only WMA2 wave formats and video-info formats.
 */
#include <gtest/gtest.h>

#include "platform/media/asf_writer.h"
#include "platform/media/media_device.h"
#include "platform/media/media_encoders.h"
#include "platform/media/wm_codec_info.h"
#include "platform/media/wm_profile_manager.h"
#include "tests/platform/media/media_test_streams.h"

namespace {

using platform::MakeFourCC;
using platform::WmMajorType;
using platform::WmProfile;

// One row of the built-in profile table: the identifier to load, and the name, major type, encoder
// name and bitrate that the loaded profile's single stream must show.
struct SystemProfileCase {
    const char* id;
    const char* name;
    WmMajorType type;
    std::string encoder;
    uint32_t bitrate;
};

class SystemProfiles : public ::testing::TestWithParam<SystemProfileCase> {};

TEST_P(SystemProfiles, LoadByIdentifier) {
    const SystemProfileCase& c = GetParam();
    platform::WmProfileManager manager;
    WmProfile profile;
    // Asserted, because every later check reads fields that a failed load would not fill.
    ASSERT_EQ(manager.LoadProfileByID(c.id, profile), platform::kMediaOk);
    EXPECT_EQ(profile.name, c.name);
    ASSERT_EQ(profile.streams.size(), 1u);
    EXPECT_EQ(profile.streams[0].streamType, c.type);
    EXPECT_EQ(profile.streams[0].streamNumber, 1);
    EXPECT_EQ(profile.streams[0].bitrate, c.bitrate);
    // The encoder chosen for the stream's media type must be the one the table names, for example
    // "wmav2" for the stereo audio profile.
    EXPECT_EQ(platform::EncoderNameFor(profile.streams[0].mediaType), c.encoder);
    // A profile the writer takes as it is.
    platform::AsfWriter writer;
    // A new writer is used so that nothing configured earlier affects whether the loaded profile
    // is accepted.
    EXPECT_EQ(writer.ConfigureFilterUsingProfile(profile), platform::kMediaOk);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SystemProfiles,
    ::testing::Values(
        SystemProfileCase{"{8C45B4C7-4AEB-4F78-A5EC-88420B9DADEF}", "WMProfile_V80_288VideoOnly", WmMajorType::Video,
                          "wmv2", 28800},
        SystemProfileCase{"{6e2a6955-81df-4943-ba50-68a986a708f6}", "WMProfile_V80_56VideoOnly", WmMajorType::Video,
                          "wmv2", 56000},
        SystemProfileCase{"{7E4CAB5C-35DC-45BB-A7C0-19B28070D0CC}", "WMProfile_V80_288StereoAudio",
                          WmMajorType::Audio, "wmav2", 28800}));

// A failed load must return kMediaInvalidArg and leave the output untouched; the name is set
// beforehand so that a partial overwrite would show.
TEST(SystemProfiles, UnknownIdentifierLeavesTheProfile) {
    platform::WmProfileManager manager;
    WmProfile profile;
    profile.name = "kept";
    EXPECT_EQ(manager.LoadProfileByID("{00000000-0000-0000-0000-000000000000}", profile), platform::kMediaInvalidArg);
    EXPECT_EQ(profile.name, "kept");
}

TEST(WmProfile, StreamNumbersAreCheckedAndReconfigured) {
    WmProfile profile;
    // Stream numbers 0 and 64 are refused and 1 is accepted. A second stream numbered 1 is refused
    // even though its sample rate differs.
    EXPECT_EQ(profile.AddStream(mediatest::AudioStream(0, 32000, 2)), platform::kMediaInvalidArg);
    EXPECT_EQ(profile.AddStream(mediatest::AudioStream(64, 32000, 2)), platform::kMediaInvalidArg);
    EXPECT_EQ(profile.AddStream(mediatest::AudioStream(1, 32000, 2)), platform::kMediaOk);
    EXPECT_EQ(profile.AddStream(mediatest::AudioStream(1, 16000, 2)), platform::kMediaInvalidArg);

    auto video = mediatest::VideoStream(2, MakeFourCC('W', 'M', 'V', '1'), 320, 240);
    // ReconfigStream only replaces a stream that is already in the profile, so it fails before the
    // add and succeeds after. The new bitrate of 1 is then what FindStream returns.
    EXPECT_EQ(profile.ReconfigStream(video), platform::kMediaInvalidArg);
    ASSERT_EQ(profile.AddStream(video), platform::kMediaOk);
    video.bitrate = 1;
    EXPECT_EQ(profile.ReconfigStream(video), platform::kMediaOk);
    EXPECT_EQ(profile.FindStream(WmMajorType::Video)->bitrate, 1u);

    // A stream created as audio refuses a video media type.
    platform::WmStreamConfig audio = profile.CreateNewStream(WmMajorType::Audio);
    EXPECT_EQ(audio.SetMediaType(video.mediaType), platform::kMediaInvalidArg);
}

TEST(AsfWriter, TakesOnlyProfilesItCanEncode) {
    platform::AsfWriter writer;
    EXPECT_EQ(writer.SetFileName(""), platform::kMediaInvalidArg);
    EXPECT_EQ(writer.ConfigureFilterUsingProfile(WmProfile{}), platform::kMediaInvalidArg);
    EXPECT_EQ(writer.ConfigureFilterUsingProfile(
                  mediatest::Profile({mediatest::VideoStream(1, MakeFourCC('W', 'M', 'V', '3'), 320, 240)})),
              platform::kMediaInvalidArg);
    // The refused configurations leave no profile stored in the writer.
    EXPECT_FALSE(writer.Profile().has_value());
    EXPECT_EQ(writer.ConfigureFilterUsingProfile(mediatest::Profile(
                  {mediatest::AudioStream(1, 32000, 2), mediatest::VideoStream(2, MakeFourCC('W', 'M', 'V', '1'), 320, 240)})),
              platform::kMediaOk);
    // Only a profile the writer can encode, here 32 kHz stereo audio plus WMV1 video, is stored.
    EXPECT_TRUE(writer.Profile().has_value());
}

TEST(MediaEncoders, WmaBelowTheEncoderFloorIsEncodedAtTheFloor) {
    // The first stream comes out at the 24000 floor, while the 32 kHz stereo one keeps 32000
    // unchanged.
    EXPECT_EQ(platform::EncodedBitrate(mediatest::AudioStream(1, 8000, 1, 8000)), 24000u);
    EXPECT_EQ(platform::EncodedBitrate(mediatest::AudioStream(1, 32000, 2, 32000)), 32000u);
    for (auto stream : {mediatest::AudioStream(1, 8000, 1, 8000), mediatest::AudioStream(1, 16000, 2, 16000),
                        mediatest::AudioStream(1, 32000, 2, 32000)}) {
        std::string why;
        // Every stream must still open an encoder, including the one below the floor; `why`
        // carries the refusal reason into the failure message.
        EXPECT_NE(platform::OpenStreamEncoder(stream, true, why), nullptr) << why;
    }
}

TEST(MediaEncoders, RefusesWhatCannotBeEncoded) {
    std::string why;
    // A zero-width picture, six audio channels and an H264 FourCC each give a null encoder.
    EXPECT_EQ(platform::OpenStreamEncoder(mediatest::VideoStream(1, MakeFourCC('W', 'M', 'V', '1'), 0, 240), false, why),
              nullptr);
    EXPECT_EQ(platform::OpenStreamEncoder(mediatest::AudioStream(1, 32000, 6), false, why), nullptr);
    EXPECT_EQ(platform::OpenStreamEncoder(mediatest::VideoStream(1, MakeFourCC('H', '2', '6', '4'), 320, 240), false, why),
              nullptr);
}

TEST(WmCodecInfo, InstalledFormatsAreWaveAndVideoInfo) {
    const platform::WmCodecInfo info = platform::WmCodecInfo::Installed();
    // Every installed audio format must be a wave format with the WMA2 tag and a non-zero block
    // alignment, and every video format must carry a video info header.
    ASSERT_FALSE(info.audioCodecs.empty());
    for (const auto& codec : info.audioCodecs) {
        for (const auto& format : codec.formats) {
            ASSERT_NE(format.Wave(), nullptr);
            EXPECT_EQ(format.Wave()->formatTag, platform::kWaveFormatWma2);
            EXPECT_GT(format.Wave()->blockAlign, 0);
        }
    }
    ASSERT_FALSE(info.videoCodecs.empty());
    for (const auto& codec : info.videoCodecs) {
        for (const auto& format : codec.formats) EXPECT_NE(format.Video(), nullptr);
    }
}

}  // namespace
