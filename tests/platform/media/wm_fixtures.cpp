/*
 * Each function returns the path FfmpegFixture gives for a named file made by ffmpeg from lavfi
 * test sources. The arguments set the properties tests rely on: where key frames fall, which
 * codecs and streams are present, frame rates, length, tags and how the file was written.
 */
#include "tests/platform/media/wm_fixtures.h"

#include "tests/support/media_fixture.h"

namespace mediatest {

using testsupport::FfmpegFixture;
using testsupport::FixtureOutput;

std::filesystem::path KeyPatternFile() {
    // With -g 1000 over 8 seconds only the forced times give key frames: 0, 1, 1.04 (one 40 ms
    // frame after 1 at 25 fps), 3.3 and 7.
    return FfmpegFixture("pattern.wmv",
                         {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=22050", "-t", "8", "-c:v", "wmv2", "-b:v", "200k",
                          "-g", "1000", "-force_key_frames", "0,1,1.04,3.3,7", "-c:a", "wmav2", "-b:a", "32k",
                          "-ac", "1"});
}

std::filesystem::path RecorderFormatFile() {
    // Three seconds of 176x144 WMV1 at 15 fps with a key frame at least every 30 frames, and
    // stereo WMA2 audio at 48k.
    return FfmpegFixture("recorder.wmv",
                         {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=15", "-f", "lavfi", "-i",
                          "sine=frequency=300:sample_rate=22050", "-t", "3", "-c:v", "wmv1", "-b:v", "128k",
                          "-g", "30", "-c:a", "wmav2", "-b:a", "48k", "-ac", "2"});
}

std::filesystem::path VideoOnlyFile() {
    return FfmpegFixture("video_only.wmv", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "2",
                                            "-c:v", "wmv2", "-b:v", "100k", "-g", "10"});
}

std::filesystem::path PipeWrittenFile() {
    // Written to standard output, so the asf muxer is named since there is no file extension to
    // infer it from.
    return FfmpegFixture("pipe.wmv",
                         {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-f", "lavfi", "-i",
                          "sine=sample_rate=22050", "-t", "1", "-c:v", "wmv2", "-c:a", "wmav2", "-f", "asf"},
                         FixtureOutput::Stdout);
}

std::filesystem::path OneFrameFile() {
    // Exactly one video frame.
    return FfmpegFixture("one_frame.wmv",
                         {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-frames:v", "1", "-c:v", "wmv2"});
}

std::filesystem::path NtscRateFile() {
    // A non-integer rate of 30000/1001 frames per second.
    return FfmpegFixture("ntsc.wmv",
                         {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=30000/1001", "-t", "1", "-c:v", "wmv2"});
}

std::filesystem::path SlowFile() {
    // Half a frame per second for 6 seconds, so frames are 2 seconds apart.
    return FfmpegFixture("slow.wmv", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=0.5", "-t", "6", "-c:v", "wmv2"});
}

std::filesystem::path CutSourceFile() {
    // One minute with a key frame at least every 100 frames, 10 seconds at 10 fps.
    return FfmpegFixture("cut_source.wmv",
                         {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=22050", "-t", "60", "-c:v", "wmv2", "-b:v", "150k", "-g",
                          "100", "-c:a", "wmav2", "-b:a", "32k", "-ac", "1"});
}

std::filesystem::path LoopFilterFile() {
    // Encoded with the loop filter flag set.
    return FfmpegFixture("loop_filter.wmv", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "3", "-c:v",
                                             "wmv2", "-flags", "+loop", "-g", "10"});
}

std::filesystem::path AudioOnlyFile() {
    return FfmpegFixture("audio_only.wma", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050", "-t", "20",
                                            "-c:a", "wmav2", "-b:a", "32k", "-ac", "1"});
}

std::filesystem::path TaggedFile() {
    // Metadata tags, one of them with non-ASCII text.
    return FfmpegFixture("tagged.wmv", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "1", "-c:v", "wmv2",
                                        "-metadata", "title=Lesson 4", "-metadata", "author=李明", "-metadata",
                                        "WM/Year=2011"});
}

std::filesystem::path JpegFile() {
    // A single 64x48 picture.
    return FfmpegFixture("picture.jpg", {"-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1"});
}

}  // namespace mediatest
