#pragma once
// What the cutter's tests check an output against: the source's video
// frames that a cut list keeps, where each should land and whether it is
// copied or re-encoded; the pictures ffmpeg decodes from a file; patched
// copies of a source; and quillet run as a program.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/ffprobe.h"
#include "wmcutter/kept_segment.h"

namespace cuttest {

// A file's video and audio packets as ffprobe lists them.
std::vector<testsupport::ProbedPacket> Packets(const std::filesystem::path& file, const std::string& codecType);

// One source frame that a cut keeps.
struct KeptFrame {
    size_t source = 0;     // index among the source's video frames
    int64_t outputMs = 0;  // where it lands in the output
    bool copied = false;   // from the segment's first key frame on; before it, the head
    bool joinStart = false;  // the segment's first frame in the output
};

// The frames of `video` (the source's video packets) in the segments, each
// at its time less the source time not kept before it. With `heads` false
// the frames before each segment's first key frame stay out.
std::vector<KeptFrame> KeptFrames(const std::vector<testsupport::ProbedPacket>& video,
                                  const std::vector<wmcutter::KeptSegment>& segments, bool heads);

// Every output video frame where the kept frames say, the first of each
// join a key frame.
void ExpectFramesAt(const std::vector<testsupport::ProbedPacket>& video, const std::vector<KeptFrame>& kept);

// The checksum of every decoded picture (ffmpeg's framemd5, frames passed
// through as they are timed).
std::vector<std::string> PictureChecksums(const std::filesystem::path& file);
// Every decoded picture, its planes (4:2:0) one after the other.
struct Pictures {
    size_t lumaSize = 0;
    std::vector<std::vector<uint8_t>> frames;
};
Pictures DecodedPictures(const std::filesystem::path& file);
// The peak signal-to-noise ratio of the two pictures' luma planes, dB (99
// when they are equal).
double LumaPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t lumaSize);

// Changes the video format of the Windows Media file in place: its FourCC
// and, when given, the leading codec private bytes.
void PatchVideoFormat(const std::filesystem::path& file, uint32_t fourCC,
                      const std::optional<std::vector<uint8_t>>& privateBytes = std::nullopt);

// quillet with the arguments, standard output and error together.
testsupport::ProgramRun RunQuillet(const std::vector<std::string>& arguments);
// A cut list file holding section [cutlist] with the lines.
void WriteCutList(const std::filesystem::path& file, const std::vector<std::string>& lines);
// The files in `folder` whose names start with `prefix` and end in ".tmp".
std::vector<std::string> TempFilesIn(const std::filesystem::path& folder, const std::string& prefix);

}  // namespace cuttest
