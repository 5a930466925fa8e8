#pragma once
// Windows Media files for the reader and writer tests, made by the ffmpeg
// program at test time (once per test binary: tests/support/media_fixture.h).
// ffmpeg starts the video one audio frame after the audio; tests expect the
// times ffprobe lists, not nominal ones.

#include <filesystem>

namespace mediatest {

// A fixture by name, for parameterised tests.
struct FixtureFile {
    const char* name;
    std::filesystem::path (*make)();
};

// WMV2 + WMA v2, 160x120 at 25 frames/s, 8 s; key frames forced at 0, 1,
// 1.04, 3.3 and 7 s only. 22,050 Hz mono audio.
std::filesystem::path KeyPatternFile();
// WMV1 + WMA v2 as the recorder writes them: 176x144 at 15 frames/s, a key
// frame every 2 s, 3 s; 22,050 Hz stereo audio.
std::filesystem::path RecorderFormatFile();
// WMV2 alone: 160x120 at 10 frames/s, a key frame every second, 2 s.
std::filesystem::path VideoOnlyFile();
// WMV2 + WMA v2 that ffmpeg wrote to a pipe: its header has no duration.
std::filesystem::path PipeWrittenFile();
// WMV2 with a single frame: no average frame time can be had.
std::filesystem::path OneFrameFile();
// WMV2 at 30000/1001 frames/s (frames 33 or 34 ms apart), 1 s.
std::filesystem::path NtscRateFile();
// WMV2 with a frame every 2 s, 6 s.
std::filesystem::path SlowFile();
// WMV2 + WMA v2 for the cutter: 160x120 at 10 frames/s, a key frame every
// 10 s, 60 s; 22,050 Hz mono audio.
std::filesystem::path CutSourceFile();
// WMV2 whose codec private bytes ask for the loop filter: 160x120 at 10
// frames/s, a key frame every second, 3 s.
std::filesystem::path LoopFilterFile();
// WMA v2 alone: 22,050 Hz mono, 20 s.
std::filesystem::path AudioOnlyFile();
// WMV2 alone, 1 s, with the title "Lesson 4" by the author "李明" (ffmpeg
// writes them as the Content Description's Title and Author) and a "WM/Year"
// attribute of the Extended Content Description.
std::filesystem::path TaggedFile();
// A JPEG picture.
std::filesystem::path JpegFile();

}  // namespace mediatest
