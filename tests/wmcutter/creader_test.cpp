// The cutter's reader: what it opens and refuses, what it learns of the
// video stream, the head pass's search, and the copy pass into a writer
// whose inputs pass samples through (a bit-exact copy of the source).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/com/hresult.h"
#include "platform/media/media_device.h"
#include "tests/platform/media/asf_header.h"
#include "tests/platform/media/sample_list.h"
#include "tests/platform/media/wm_fixtures.h"
#include "tests/support/child_process.h"
#include "tests/support/ffprobe.h"
#include "tests/support/media_fixture.h"
#include "tests/support/temp_dir.h"
#include "wmcutter/creader.h"
#include "wmcutter/cro_stream.h"
#include "wmcutter/cwmv_file.h"
#include "wmcutter/temp_file.h"

namespace {

using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::HRESULT;
using platform::com::S_OK;
using wmcutter::CReader;
using wmcutter::CWmvFile;

// Writes the first `bytes` bytes of `from` to `to`. When the source is shorter, gcount() limits
// the write to what was read, so the result is never padded.
void CopyPrefix(const std::filesystem::path& from, const std::filesystem::path& to, size_t bytes) {
    std::ifstream in(from, std::ios::binary);
    std::vector<char> data(bytes);
    in.read(data.data(), static_cast<std::streamsize>(bytes));
    std::ofstream(to, std::ios::binary).write(data.data(), in.gcount());
}

TEST(CReaderOpen, RefusesWhatIsNoLocalWindowsMediaFile) {
    testsupport::TempDir folder;
    const std::filesystem::path fifo = folder / "fifo.wmv";
    // A FIFO that no process writes to. The case below expects Open to come back with E_FAIL, so
    // opening it must not wait for a writer.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path cutHeader = folder / "cut-header.wmv";
    // Keeps only the first 300 bytes of the pattern file. Open must then report kMediaInvalidData,
    // as a file whose header is cut short.
    CopyPrefix(mediatest::KeyPatternFile(), cutHeader, 300);
    const std::filesystem::path cutData = folder / "cut-data.wmv";
    // Keeps half the file. The header stays whole and the data ends early, and this case expects
    // Open to succeed.
    CopyPrefix(mediatest::KeyPatternFile(), cutData, std::filesystem::file_size(mediatest::KeyPatternFile()) / 2);
    const struct {
        const char* name;
        std::string path;
        HRESULT result;
    } cases[] = {
        {"empty", "", E_INVALIDARG},
        {"http in mixed case", "HtTp://127.0.0.1/pattern.wmv", E_INVALIDARG},
        {"a local name that begins with http", "hTTPfile.wmv", E_INVALIDARG},
        {"missing", (folder / "missing.wmv").string(), platform::kMediaFileNotFound},
        {"in a missing folder", (folder / "none" / "x.wmv").string(), platform::kMediaFileNotFound},
        {"a folder", folder.path().string(), E_FAIL},
        {"a FIFO without a writer", fifo.string(), E_FAIL},
        {"a JPEG", mediatest::JpegFile().string(), platform::kMediaInvalidData},
        {"a cut header", cutHeader.string(), platform::kMediaInvalidData},
        {"a file cut in its data", cutData.string(), S_OK},
        {"written to a pipe", mediatest::PipeWrittenFile().string(), S_OK},
    };
    // Each case gets a fresh reader so that no state carries over. Close is called even after a
    // refused Open, so it must accept an unopened reader.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CReader reader;
        EXPECT_EQ(reader.Open(c.path), c.result);
        reader.Close();
    }
    // A header without a duration: the file lasts until its last sample
    // ends.
    CReader piped;
    // This file's header carries no duration, so the reader must derive it from the samples.
    ASSERT_EQ(piped.Open(mediatest::PipeWrittenFile().string()), S_OK);
    const std::vector<uint64_t> ends = mediatest::ListSampleEnds(mediatest::PipeWrittenFile());
    ASSERT_FALSE(ends.empty());
    // The sample ends are in 100-ns units, and dividing by 10,000 gives milliseconds. For example,
    // a last end of 12,345,678 gives 1234 ms.
    EXPECT_EQ(piped.GetDurationMs(), *std::max_element(ends.begin(), ends.end()) / 10'000);
    // The duration must be at least one second, which keeps the check from passing on a near-empty
    // file.
    EXPECT_GE(piped.GetDurationMs(), 1'000u);
    piped.Close();
}

TEST(CReaderOpen, LearnsTheVideoStreamAndTheDuration) {
    const mediatest::AsfHeader header = mediatest::ReadAsfHeader(mediatest::KeyPatternFile());
    CReader reader;
    ASSERT_EQ(reader.Open(mediatest::KeyPatternFile().string()), S_OK);
    // The header's duration is also in 100-ns units, and the reader must give it in milliseconds.
    EXPECT_EQ(reader.GetDurationMs(), header.Duration() / 10'000);
    EXPECT_EQ(reader.VideoStreamNumber(), header.Find(true)->number);
    EXPECT_EQ(reader.AudioStreamNumber(), header.Find(false)->number);
    EXPECT_EQ(reader.VideoFourCC(), platform::MakeFourCC('W', 'M', 'V', '2'));
    EXPECT_EQ(reader.VideoPicture().width, 160);
    EXPECT_EQ(reader.VideoPicture().height, 120);
    EXPECT_EQ(reader.FrameRate(), 25);
    // Neither the file nor FFmpeg gives a video bit rate: the samples' own
    // (about the 200 kbit/s ffmpeg aimed at), never the 500 bit/s default.
    EXPECT_GT(reader.VideoBitRate(), 100'000u);
    // These bounds accept a rate measured from the samples and reject the 500 bit/s default.
    EXPECT_LT(reader.VideoBitRate(), 400'000u);
    reader.Close();
}

TEST(CReaderOpen, FrameRateOfTheSamplesAverageFrameTime) {
    const struct {
        const char* name;
        std::filesystem::path (*make)();
        int32_t frameRate;
    } files[] = {
        {"one frame: no frame time", &mediatest::OneFrameFile, 15},
        {"29.97 frames/s", &mediatest::NtscRateFile, 29},
        {"a frame every 2 s", &mediatest::SlowFile, 1},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        CReader reader;
        ASSERT_EQ(reader.Open(file.make().string()), S_OK);
        // Each fixture's rate comes from its average frame time. The one-frame file has no frame
        // time, so it falls back to 15.
        EXPECT_EQ(reader.FrameRate(), file.frameRate);
        reader.Close();
    }
    const struct {
        int64_t avgTimePerFrame;
        int32_t frameRate;
    } times[] = {{0, 15}, {333'667, 29}, {20'000'000, 1}, {-5, 15}};
    // FrameRateFor takes an average frame time in 100-ns units. For 333,667 it gives 29, because
    // 10,000,000 / 333,667 ≈ 29.97 and the fraction is dropped. For 20,000,000 it gives 1 rather
    // than 0. Zero and negative times give the fallback of 15.
    for (const auto& c : times) EXPECT_EQ(wmcutter::FrameRateFor(c.avgTimePerFrame), c.frameRate) << c.avgTimePerFrame;
}

// The header attributes of the whole file, by their names: what ffmpeg wrote
// as the file's title and author and an extended attribute, none for one
// the file lacks; nothing before a file is open or without a place for the
// value.
TEST(CReaderAttributes, GivesTheFilesAttributeByNameOrNone) {
    // Encodes a UTF-16 string as the bytes an attribute value is expected to hold: little-endian
    // code units followed by a two-byte zero terminator. For example, u"2011" becomes 10 bytes.
    const auto text = [](const std::u16string& value) {
        std::vector<uint8_t> bytes;
        for (const char16_t unit : value) bytes.insert(bytes.end(), {uint8_t(unit & 0xFF), uint8_t(unit >> 8)});
        bytes.insert(bytes.end(), {0, 0});
        return bytes;
    };
    const struct {
        const char* name;
        std::optional<std::vector<uint8_t>> value;  // a text; none when absent
    } cases[] = {
        {"Title", text(u"Lesson 4")},
        {"Author", text(u"李明")},
        {"WM/Year", text(u"2011")},
        {"Copyright", std::nullopt},
        {"WM/Publisher", std::nullopt},
    };
    CReader reader;
    std::optional<platform::WmAttribute> value;
    // Asking before any file is open must give E_UNEXPECTED.
    EXPECT_EQ(reader.GetAttributeByName("Title", &value), platform::com::E_UNEXPECTED);
    ASSERT_EQ(reader.Open(mediatest::TaggedFile().string()), S_OK);
    // A null out-pointer is refused only after Open, because the reader first checks that a file
    // is open.
    EXPECT_EQ(reader.GetAttributeByName("Title", nullptr), E_INVALIDARG);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The value is set to a stale Dword before each call. The checks then prove the call
        // replaces it, and that it empties the value for an attribute the file lacks.
        value = platform::WmAttribute{"earlier", platform::WmAttrDataType::Dword, {1, 2, 3, 4}};
        ASSERT_EQ(reader.GetAttributeByName(c.name, &value), S_OK);
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (!value) continue;
        EXPECT_EQ(value->name, c.name);
        EXPECT_EQ(value->type, platform::WmAttrDataType::String);
        EXPECT_EQ(value->value, *c.value);
    }
    reader.Close();
    // After Close the reader refuses again, just as it did before Open.
    EXPECT_EQ(reader.GetAttributeByName("Title", &value), platform::com::E_UNEXPECTED);
}

TEST(CROStream, SeeksAndSizesBeyondFourGigabytes) {
    // A sparse file: 5 GiB long, with a few bytes near its end.
    testsupport::TempDir folder;
    const std::filesystem::path path = folder / "large.wmv";
    // 5 GiB is 5,368,709,120 bytes, which is past what 32 bits can hold. Size, seek and position
    // must therefore be 64-bit all the way through.
    constexpr uint64_t kSize = 5ull << 30;
    constexpr uint64_t kMark = kSize - 100;
    {
        std::ofstream out(path, std::ios::binary);
        // Seeking past the end and writing "mark" leaves a hole before it, so the file stays
        // sparse on disk.
        out.seekp(static_cast<std::streamoff>(kMark));
        out << "mark";
    }
    // Extends the file to its full length. The mark ends 96 bytes before the end.
    std::filesystem::resize_file(path, kSize);

    wmcutter::CROStream stream;
    ASSERT_EQ(stream.Open(path.string()), S_OK);
    uint64_t size = 0;
    ASSERT_EQ(stream.Stat(size), S_OK);
    EXPECT_EQ(size, kSize);
    uint64_t position = 0;
    ASSERT_EQ(stream.Seek(static_cast<int64_t>(kMark), platform::kStreamSeekSet, position), S_OK);
    EXPECT_EQ(position, kMark);
    char text[4] = {};
    uint32_t got = 0;
    ASSERT_EQ(stream.Read(text, sizeof text, got), S_OK);
    EXPECT_EQ(std::string(text, got), "mark");
    // End-relative seek: -10 from 5 GiB lands at kSize - 10.
    ASSERT_EQ(stream.Seek(-10, platform::kStreamSeekEnd, position), S_OK);
    EXPECT_EQ(position, kSize - 10);
    // Origin 3 is not one of the seek origins, and a negative absolute position is also refused.
    EXPECT_EQ(stream.Seek(0, 3, position), E_INVALIDARG);
    EXPECT_EQ(stream.Seek(-1, platform::kStreamSeekSet, position), E_INVALIDARG);
}

TEST(CROStream, OpensTheSameFileAgainWithAPositionOfItsOwn) {
    testsupport::TempDir folder;
    const std::filesystem::path path = folder / "source.wmv";
    std::ofstream(path, std::ios::binary) << "0123456789";
    wmcutter::CROStream first;
    wmcutter::CROStream unopened;
    wmcutter::CROStream again;
    // OpenAgain needs an opened stream as its source. An unopened one gives kMediaUnexpected.
    EXPECT_EQ(again.OpenAgain(unopened), platform::kMediaUnexpected);
    ASSERT_EQ(first.Open(path.string()), S_OK);
    // The name now leads to another file; the stream stays on the first.
    std::filesystem::rename(path, folder / "moved.wmv");
    std::ofstream(path, std::ios::binary) << "another";
    ASSERT_EQ(again.OpenAgain(first), S_OK);

    uint64_t position = 0;
    // Moving `first` to offset 6 does not move `again`, which still reads from 0. Each stream
    // keeps its own position.
    ASSERT_EQ(first.Seek(6, platform::kStreamSeekSet, position), S_OK);
    char text[4] = {};
    uint32_t got = 0;
    ASSERT_EQ(again.Read(text, sizeof text, got), S_OK);
    EXPECT_EQ(std::string(text, got), "0123");
    ASSERT_EQ(first.Read(text, sizeof text, got), S_OK);
    EXPECT_EQ(std::string(text, got), "6789");
}

// The pattern's video times as ffprobe lists them (ms) and its key frames.
struct VideoTimes {
    std::vector<int64_t> all;
    std::vector<int64_t> keys;
};

// Gathers the pattern's video packet times from ffprobe in milliseconds, in the order ffprobe
// lists them, and copies the key frames' times into `keys`.
VideoTimes PatternVideo() {
    VideoTimes times;
    for (const testsupport::ProbedPacket& packet : testsupport::ProbePackets(mediatest::KeyPatternFile())) {
        if (packet.codecType != "video") continue;
        times.all.push_back(packet.ptsMs);
        if (packet.key) times.keys.push_back(packet.ptsMs);
    }
    return times;
}

TEST(CReaderHeadPass, FindsTheFirstCleanPointAndCountsTheFramesBeforeIt) {
    const VideoTimes video = PatternVideo();
    ASSERT_EQ(video.keys.size(), 5u);
    // 40 ms is one frame at the pattern's 25 frames/s.
    const int64_t frame = 40;
    // Counts video frames whose time falls in [from, to). This gives the head frames that come
    // before a clean point.
    const auto framesBetween = [&](int64_t from, int64_t to) {
        return static_cast<uint32_t>(std::count_if(video.all.begin(), video.all.end(),
                                                   [&](int64_t t) { return t >= from && t < to; }));
    };
    // When the start sits on a key frame, the expected key time is 0 and there are no head frames.
    // When no clean point or no video sample lies before the end, or video is off, the key time
    // expected is the segment's end.
    const struct {
        const char* name;
        int64_t start;
        int64_t end;
        bool videoOn;
        uint32_t keyFrameTime;
        uint32_t frames;
    } cases[] = {
        {"on a key frame", video.keys[1], 6000, true, 0, 0},
        {"three frames before a key frame", video.keys[3] - 3 * frame, 6000, true,
         static_cast<uint32_t>(video.keys[3]), 3},
        {"1 ms after a key frame", video.keys[2] + 1, 6000, true, static_cast<uint32_t>(video.keys[3]),
         framesBetween(video.keys[2] + 1, video.keys[3])},
        {"no clean point before the end", video.keys[4] + 1, 7900, true, 7900,
         framesBetween(video.keys[4] + 1, 7900)},
        {"no video sample at or after the start", video.all.back() + 1, 9000, true, 9000, 0},
        {"video off", 2000, 3000, false, 3000, 0},
    };
    CReader reader;
    ASSERT_EQ(reader.Open(mediatest::KeyPatternFile().string()), S_OK);
    testsupport::TempDir folder;
    wmcutter::TempFile temp((folder / "out.wmv").string());
    CWmvFile unused;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One reader serves all cases. Each SetParams call replaces the segment before ReadSamples
        // runs the head pass into the temp file.
        ASSERT_EQ(reader.SetParams(static_cast<uint64_t>(c.start), static_cast<uint64_t>(c.end), true, true,
                                   c.videoOn),
                  S_OK);
        EXPECT_EQ(reader.ReadSamples(unused, &temp), S_OK);
        EXPECT_EQ(reader.KeyFrameTimeMs(), c.keyFrameTime);
        EXPECT_EQ(reader.HeadFrameCount(), c.frames);
        // The temp file is written only when there are head frames to re-encode.
        EXPECT_EQ(reader.LastHead().tempWritten, c.frames > 0);
    }
    // A refused segment leaves the last one in force.
    EXPECT_EQ(reader.SetParams(10, 10, true, true, true), E_INVALIDARG);
    EXPECT_EQ(reader.ReadSamples(unused, &temp), S_OK);
    EXPECT_EQ(reader.KeyFrameTimeMs(), 3000u);
    EXPECT_FALSE(reader.LastHead().tempWritten);
    reader.Close();
}

// Copies the range of `source` into `output` with a pass-through writer.
void CopyPass(const std::filesystem::path& source, const std::filesystem::path& output, uint64_t copyLimit) {
    // The order of calls used: the writer takes the reader's profile before Open, writing begins,
    // and the offset is set to 0. The limit and the segment are set before the single ReadSamples
    // call. Reset comes before counting dropped samples.
    CReader reader;
    ASSERT_EQ(reader.Open(source.string()), S_OK);
    CWmvFile writer;
    writer.SetProfile(reader.Profile());
    ASSERT_TRUE(writer.Open(output.string()));
    ASSERT_TRUE(writer.BeginWriting(false));
    writer.SetTimeOffset(0);
    reader.SetCopyLimit(copyLimit);
    ASSERT_EQ(reader.SetParams(0, 0, true, true, true), S_OK);
    EXPECT_EQ(reader.ReadSamples(writer, nullptr), S_OK);
    writer.Reset();
    EXPECT_EQ(writer.DroppedSamples(), 0u);
    reader.Close();
}

// ffmpeg's checksum of every packet, with its stream, times and size (the
// lines without "#": the comments describe streams, whose pixel aspect the
// profile does not carry).
std::string FrameMd5(const std::filesystem::path& file) {
    std::string output;
    EXPECT_TRUE(testsupport::RunProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-map", "0", "-c", "copy", "-f", "framemd5", "-"},
        output));
    std::istringstream lines(output);
    std::string packets;
    // Drops ffmpeg's '#' comment lines and keeps one line per packet.
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] != '#') packets += line + "\n";
    }
    return packets;
}

class CopyPassRoundTrip : public testing::TestWithParam<mediatest::FixtureFile> {};

TEST_P(CopyPassRoundTrip, CopiesEverySampleBitExact) {
    const std::filesystem::path source = GetParam().make();
    testsupport::TempDir folder;
    const std::filesystem::path output = folder / "copy.wmv";
    // UINT64_MAX puts no limit on the copy, so every sample should come through.
    CopyPass(source, output, UINT64_MAX);

    EXPECT_EQ(mediatest::ListSamples(output), mediatest::ListSamples(source));
    EXPECT_EQ(FrameMd5(output), FrameMd5(source));

    const mediatest::AsfHeader written = mediatest::ReadAsfHeader(output);
    const mediatest::AsfHeader original = mediatest::ReadAsfHeader(source);
    ASSERT_TRUE(written.ok);
    ASSERT_EQ(written.streams.size(), original.streams.size());
    for (size_t i = 0; i < written.streams.size(); ++i) {
        // Compares each stream's number, audio format, bitmap header and extra video data, in
        // header order.
        EXPECT_EQ(written.streams[i].number, original.streams[i].number);
        EXPECT_EQ(written.streams[i].wave, original.streams[i].wave);
        EXPECT_EQ(written.streams[i].bitmap, original.streams[i].bitmap);
        EXPECT_EQ(written.streams[i].videoExtra, original.streams[i].videoExtra);
    }
    // The play duration covers the last sample, as the source's does.
    EXPECT_NEAR(static_cast<double>(written.Duration()), static_cast<double>(original.Duration()), 10'000);

    // As many data packets as ffmpeg's own copy writes, within a few percent.
    const std::filesystem::path copied = testsupport::FfmpegFixture(
        std::string("copied-") + GetParam().name + ".wmv", {"-i", source.string(), "-map", "0", "-c", "copy"});
    const double theirs = static_cast<double>(mediatest::ReadAsfHeader(copied).dataPackets);
    // Allows a 3% difference plus one packet. For example, 200 packets from ffmpeg allow 194 to
    // 206.
    EXPECT_NEAR(static_cast<double>(written.dataPackets), theirs, theirs * 0.03 + 1);
}

// The fixture's name becomes the test's suffix, so each file has its own test in the results.
INSTANTIATE_TEST_SUITE_P(Fixtures, CopyPassRoundTrip,
                         testing::Values(mediatest::FixtureFile{"KeyPattern", &mediatest::KeyPatternFile},
                                         mediatest::FixtureFile{"RecorderFormat", &mediatest::RecorderFormatFile}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CReaderCopyPass, StopsAtTheFirstSampleThatReachesTheCopyLimit) {
    const std::filesystem::path source = mediatest::KeyPatternFile();
    testsupport::TempDir folder;
    // 2000 ms in 100-ns units, which is 20,000,000.
    const uint64_t limit = 2'000 * 10'000;
    CopyPass(source, folder / "limited.wmv", limit);

    // The first sample whose end reaches the limit, and everything after it
    // in file order, stay out.
    const std::vector<mediatest::ListedSample> all = mediatest::ListSamples(source);
    const std::vector<uint64_t> ends = mediatest::ListSampleEnds(source);
    size_t kept = 0;
    while (kept < ends.size() && ends[kept] < limit) ++kept;
    // The limit must drop at least one sample, or the check would not exercise stopping at all.
    ASSERT_LT(kept, all.size());
    EXPECT_EQ(mediatest::ListSamples(folder / "limited.wmv"),
              std::vector<mediatest::ListedSample>(all.begin(), all.begin() + static_cast<ptrdiff_t>(kept)));
}

}  // namespace
