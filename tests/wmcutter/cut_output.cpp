/*
 * Helpers the cutter tests use to judge an output. KeptFrames predicts which source video frames a
 * cut keeps and where each lands, and ExpectFramesAt compares that prediction with an output's
 * video packets. Further helpers run ffmpeg to get per-picture checksums or raw 4:2:0 frames and
 * compare luma planes by PSNR. Others patch a Windows Media file's video format in place, run
 * quillet, write cut lists and find leftover temporary files.
 */
#include "tests/wmcutter/cut_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/base/byte_order.h"
#include "tests/platform/media/asf_header.h"

namespace cuttest {

// Keeps only packets whose codecType equals the given string exactly, in the order ProbePackets
// returns them.
std::vector<testsupport::ProbedPacket> Packets(const std::filesystem::path& file, const std::string& codecType) {
    std::vector<testsupport::ProbedPacket> packets;
    for (const testsupport::ProbedPacket& packet : testsupport::ProbePackets(file)) {
        if (packet.codecType == codecType) packets.push_back(packet);
    }
    return packets;
}

void ExpectFramesAt(const std::vector<testsupport::ProbedPacket>& video, const std::vector<KeptFrame>& kept) {
    // The size assertion ends the function before the loop can index past either vector. Every
    // frame's time is compared, but the key flag is checked only where a segment joins.
    ASSERT_EQ(video.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(video[i].ptsMs, kept[i].outputMs) << "frame " << i;
        if (kept[i].joinStart) {
            EXPECT_TRUE(video[i].key) << "join at frame " << i;
        }
    }
}

// placedMs is the output length so far, and removedMs is the source time skipped before this
// segment. For segments {0,10000} and {20000,30000}, the second gets removedMs 20000 - 10000 =
// 10000, so a frame at 20'040 lands at 10'040.
std::vector<KeptFrame> KeptFrames(const std::vector<testsupport::ProbedPacket>& video,
                                  const std::vector<wmcutter::KeptSegment>& segments, bool heads) {
    std::vector<KeptFrame> kept;
    int64_t placedMs = 0;
    for (const wmcutter::KeptSegment& segment : segments) {
        // Empty or reversed segments are skipped before placedMs grows, so they add no output
        // time.
        if (segment.start >= segment.end) continue;
        const int64_t removedMs = int64_t{segment.start} - placedMs;
        placedMs += segment.end - segment.start;
        bool copying = false;
        bool first = true;
        for (size_t i = 0; i < video.size(); ++i) {
            const int64_t t = video[i].ptsMs;
            if (t < segment.start || t >= segment.end) continue;
            // copying turns on at the segment's first key frame and stays on. Earlier frames are
            // the head: they are listed with copied false only when heads is true.
            copying = copying || video[i].key;
            if (!copying && !heads) continue;
            kept.push_back({i, t - removedMs, copying, first});
            first = false;
        }
    }
    return kept;
}

std::vector<std::string> PictureChecksums(const std::filesystem::path& file) {
    std::string output;
    EXPECT_TRUE(testsupport::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-map", "0:v",
                                         "-fps_mode", "passthrough", "-f", "framemd5", "-"},
                                        output));
    std::vector<std::string> checksums;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // Lines starting with '#' are framemd5's header. The checksum is the text after the last
        // comma; a line without a comma gives npos + 1 = 0, which keeps the whole line.
        if (!line.empty() && line[0] != '#') checksums.push_back(line.substr(line.rfind(',') + 1));
    }
    return checksums;
}

Pictures DecodedPictures(const std::filesystem::path& file) {
    const mediatest::AsfHeader header = mediatest::ReadAsfHeader(file);
    const mediatest::AsfStreamHeader* video = header.Find(true);
    if (!video) return {};
    Pictures pictures;
    // The height's absolute value is taken because it may be negative. A 4:2:0 frame is 1.5 times
    // the luma plane, e.g. 160x120 gives 19'200 luma bytes and 28'800 bytes per frame.
    pictures.lumaSize = size_t(video->bitmap.width) * size_t(std::abs(video->bitmap.height));
    const size_t size = pictures.lumaSize * 3 / 2;
    std::string output;
    EXPECT_TRUE(testsupport::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-map", "0:v",
                                         "-fps_mode", "passthrough", "-pix_fmt", "yuv420p", "-f", "rawvideo", "-"},
                                        output));
    // Only whole frames are cut from the output; trailing bytes are dropped. size > 0 stops an
    // endless loop when width or height is 0.
    for (size_t at = 0; size > 0 && at + size <= output.size(); at += size) {
        pictures.frames.emplace_back(output.begin() + static_cast<ptrdiff_t>(at),
                                     output.begin() + static_cast<ptrdiff_t>(at + size));
    }
    return pictures;
}

double LumaPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t lumaSize) {
    // Returns 0 when either plane is too short or empty. Returns 99 for equal planes, where the
    // ratio would be infinite. For 4 pixels each off by 1, squares is 4 and the result is
    // 10*log10(65025) ≈ 48.13 dB.
    if (a.size() < lumaSize || b.size() < lumaSize || lumaSize == 0) return 0;
    double squares = 0;
    for (size_t i = 0; i < lumaSize; ++i) {
        const double difference = double(a[i]) - double(b[i]);
        squares += difference * difference;
    }
    if (squares == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(lumaSize) / squares);
}

void PatchVideoFormat(const std::filesystem::path& file, uint32_t fourCC,
                      const std::optional<std::vector<uint8_t>>& privateBytes) {
    const mediatest::AsfStreamHeader* video = nullptr;
    const mediatest::AsfHeader header = mediatest::ReadAsfHeader(file);
    video = header.Find(true);
    ASSERT_NE(video, nullptr);
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    uint8_t code[4];
    platform::WriteLe32(code, fourCC);
    // The FourCC sits 16 bytes into the BITMAPINFOHEADER and is written little-endian; codec
    // private bytes follow the 40-byte header.
    io.seekp(static_cast<std::streamoff>(video->bitmapOffset + 16));
    io.write(reinterpret_cast<const char*>(code), 4);
    if (privateBytes) {
        // Private bytes may only overwrite existing ones, so the file's size and layout stay
        // unchanged.
        ASSERT_LE(privateBytes->size(), video->videoExtra.size());
        io.seekp(static_cast<std::streamoff>(video->bitmapOffset + 40));
        io.write(reinterpret_cast<const char*>(privateBytes->data()), static_cast<std::streamsize>(privateBytes->size()));
    }
    // A failed seek or write leaves the stream not good, so this one check covers all of them.
    ASSERT_TRUE(io.good());
}

testsupport::ProgramRun RunQuillet(const std::vector<std::string>& arguments) {
    return testsupport::RunProgram(testsupport::BinFolder() / "quillet", arguments);
}

void WriteCutList(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    // Binary mode writes each line ending as "\n" alone on every platform.
    std::ofstream out(file, std::ios::binary);
    out << "[cutlist]\n";
    for (const std::string& line : lines) out << line << "\n";
}

std::vector<std::string> TempFilesIn(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Only direct entries of the folder are searched. A name must be longer than ".tmp" itself
        // for the suffix test to apply.
        if (name.rfind(prefix, 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".tmp") {
            found.push_back(name);
        }
    }
    return found;
}

}  // namespace cuttest
