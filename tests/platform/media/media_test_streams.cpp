/*
 * Builders for profile streams used by media tests: a video stream from a fourCC with size,
 * bitrate and frame rate, an audio stream in the WMA2 format with rate, channels and bitrate, and
 * a profile holding a given list of them. Times are set in 100 ns units.
 */
#include "tests/platform/media/media_test_streams.h"

#include "platform/media/wm_codec_info.h"

namespace mediatest {

platform::WmStreamConfig VideoStream(uint16_t number, uint32_t fourCC, int32_t width, int32_t height,
                                     uint32_t bitrate, uint32_t fps) {
    platform::WmStreamConfig stream;
    stream.streamType = platform::WmMajorType::Video;
    stream.streamNumber = number;
    stream.bitrate = bitrate;
    // Twenty seconds in 100 ns units.
    stream.maxKeyFrameSpacing = 20 * 10'000'000LL;
    stream.mediaType = platform::MakeVideoFormat(fourCC);
    platform::VideoInfoHeader& info = *stream.mediaType.Video();
    info.bmiHeader.width = width;
    info.bmiHeader.height = height;
    // Frame time in 100 ns units by integer division: 30 fps gives 333,333 and drops the fraction.
    info.avgTimePerFrame = 10'000'000 / fps;
    return stream;
}

platform::WmStreamConfig AudioStream(uint16_t number, uint32_t sampleRate, uint16_t channels, uint32_t bitrate) {
    platform::WmStreamConfig stream;
    stream.streamType = platform::WmMajorType::Audio;
    stream.streamNumber = number;
    stream.bitrate = bitrate;
    stream.mediaType = platform::MakeWma2Format(sampleRate, channels, bitrate);
    return stream;
}

platform::WmProfile Profile(std::initializer_list<platform::WmStreamConfig> streams) {
    platform::WmProfile profile;
    profile.streams = streams;
    return profile;
}

}  // namespace mediatest
