// quillet on a 60 s WMV2 + WMA v2 source at 10 frames/s with a key frame
// every 10 s: every join starts on a key frame, frames land at their kept
// source times, copied pictures equal the source's, re-encoded heads come
// close to them, the sound runs on, and nothing is left behind.

#include <gtest/gtest.h>

#include <numeric>

#include "platform/media/media_device.h"
#include "tests/platform/media/asf_header.h"
#include "tests/platform/media/wm_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/wmcutter/cut_output.h"

namespace {

using testsupport::ProbedPacket;
using wmcutter::KeptSegment;

constexpr uint32_t kToTheEnd = 4'000'000'000u;  // a last segment's end; nothing follows it

struct Cut {
    testsupport::TempDir folder;
    std::filesystem::path output = folder / "out.wmv";
    testsupport::ProgramRun run;

    Cut(const std::filesystem::path& source, const std::vector<std::string>& cutList) {
        cuttest::WriteCutList(folder / "cut.ini", cutList);
        run = cuttest::RunQuillet({source.string(), output.string(), (folder / "cut.ini").string()});
    }
    bool LeftNoTempFile() const { return cuttest::TempFilesIn(folder.path(), "out.wmv.").empty(); }
    // Ended with 0, said nothing, left no temporary file.
    void ExpectQuietRun() const {
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, "");
        EXPECT_TRUE(LeftNoTempFile());
    }
};

using cuttest::ExpectFramesAt;

int64_t End(const ProbedPacket& packet) { return packet.ptsMs + packet.durationMs; }

TEST(QuilletCut, RemovesTwoSpansWithKeyFramesAtTheJoins) {
    const std::filesystem::path source = mediatest::CutSourceFile();
    const Cut cut(source, {"10=20", "30.5=40"});
    cut.ExpectQuietRun();

    const std::vector<ProbedPacket> sourceVideo = cuttest::Packets(source, "video");
    const std::vector<cuttest::KeptFrame> kept =
        cuttest::KeptFrames(sourceVideo, {{0, 10'000}, {20'000, 30'500}, {40'000, kToTheEnd}}, true);
    ASSERT_EQ(kept.size(), 405u);
    const std::vector<ProbedPacket> video = cuttest::Packets(cut.output, "video");
    ExpectFramesAt(video, kept);

    std::vector<std::string> expected;
    const std::vector<std::string> sourcePictures = cuttest::PictureChecksums(source);
    for (const auto& [from, to] : {std::pair{0, 100}, {200, 305}, {400, 600}}) {
        expected.insert(expected.end(), sourcePictures.begin() + from, sourcePictures.begin() + to);
    }
    EXPECT_EQ(cuttest::PictureChecksums(cut.output), expected);
    EXPECT_NEAR(testsupport::ProbeWithFfprobe(cut.output).duration, 40.5, 0.1);

    // The sound ends where the pictures do, as in the source, within one
    // audio packet.
    const std::vector<ProbedPacket> sourceAudio = cuttest::Packets(source, "audio");
    const std::vector<ProbedPacket> audio = cuttest::Packets(cut.output, "audio");
    ASSERT_FALSE(audio.empty());
    const int64_t sourceLead = End(sourceAudio.back()) - End(sourceVideo.back());
    EXPECT_NEAR(double(End(audio.back()) - End(video.back())), double(sourceLead),
                double(sourceAudio.back().durationMs));
}

// A source whose header's preroll is longer than the time before its first
// samples (longer than the whole play, or than the 3.1 s ffmpeg leaves) is
// cut as the same source with its fitting preroll: nothing wraps, no
// leading key frame is lost, the pictures and the duration are the same.
TEST(QuilletCut, APrerollLongerThanTheFirstSamplesCutsAsAFittingOne) {
    const std::filesystem::path original = mediatest::CutSourceFile();
    const Cut fitting(original, {"10=20"});
    fitting.ExpectQuietRun();
    const std::vector<std::string> pictures = cuttest::PictureChecksums(fitting.output);
    ASSERT_EQ(pictures.size(), 500u);
    for (const uint64_t prerollMs : {64'000u, 5'000u}) {
        SCOPED_TRACE(prerollMs);
        testsupport::TempDir sources;
        const std::filesystem::path source = sources / "source.wmv";
        std::filesystem::copy_file(original, source);
        mediatest::PatchPreroll(source, prerollMs);
        const Cut cut(source, {"10=20"});
        cut.ExpectQuietRun();
        EXPECT_EQ(cuttest::PictureChecksums(cut.output), pictures);
        EXPECT_NEAR(testsupport::ProbeWithFfprobe(cut.output).duration,
                    testsupport::ProbeWithFfprobe(fitting.output).duration, 0.001);
    }
}

TEST(QuilletCut, CopiesFromTheCleanPointItself) {
    // The pattern has key frames 40 ms apart: a copy that began 100 ms after
    // the first would open at the second and lose the first.
    const std::filesystem::path source = mediatest::KeyPatternFile();
    const Cut cut(source, {"0.5=1.01"});
    cut.ExpectQuietRun();
    const std::vector<ProbedPacket> sourceVideo = cuttest::Packets(source, "video");
    const std::vector<cuttest::KeptFrame> kept = cuttest::KeptFrames(sourceVideo, {{0, 500}, {1'010, kToTheEnd}}, true);
    ExpectFramesAt(cuttest::Packets(cut.output, "video"), kept);
    const std::vector<std::string> sourcePictures = cuttest::PictureChecksums(source);
    std::vector<std::string> expected;
    for (const cuttest::KeptFrame& frame : kept) expected.push_back(sourcePictures.at(frame.source));
    EXPECT_EQ(cuttest::PictureChecksums(cut.output), expected);
}

TEST(QuilletCut, AnEntryInsideTheSpanBeforeItShiftsNothingAfterIt) {
    // 15=30 overlaps 10=20: the segment between them is empty, and the
    // output goes on from 30 s right after 10 s.
    const std::filesystem::path source = mediatest::CutSourceFile();
    const Cut cut(source, {"10=20", "15=30"});
    EXPECT_EQ(cut.run.exitCode, 0);
    EXPECT_EQ(std::count(cut.run.output.begin(), cut.run.output.end(), '\n'), 1) << cut.run.output;
    EXPECT_NE(cut.run.output.find("entry 2 \"15=30\""), std::string::npos) << cut.run.output;
    const std::vector<cuttest::KeptFrame> kept =
        cuttest::KeptFrames(cuttest::Packets(source, "video"), {{0, 10'000}, {30'000, kToTheEnd}}, true);
    ExpectFramesAt(cuttest::Packets(cut.output, "video"), kept);
}

TEST(QuilletCut, AnAudioOnlySourceKeepsItsSound) {
    const std::filesystem::path source = mediatest::AudioOnlyFile();
    const Cut cut(source, {"5=7.3", "12=13"});
    cut.ExpectQuietRun();
    const std::vector<ProbedPacket> sourceAudio = cuttest::Packets(source, "audio");
    const std::vector<ProbedPacket> audio = cuttest::Packets(cut.output, "audio");
    ASSERT_GT(audio.size(), 1u);
    const int64_t packet = sourceAudio.front().durationMs;
    for (size_t i = 1; i < audio.size(); ++i) EXPECT_LE(audio[i].ptsMs - End(audio[i - 1]), 1) << i;
    EXPECT_NEAR(double(End(audio.back())), double(End(sourceAudio.back()) - 3'300), double(2 * packet));
}

// The source's duration comes from its header, also when the file's size
// disagrees with the one the header names: bytes appended, or a copy cut
// short inside its data, cut as the intact file does, up to what is there.
TEST(QuilletCut, ASourceWhoseSizeDisagreesWithItsHeaderIsCutAsTheIntactOne) {
    const std::filesystem::path original = mediatest::CutSourceFile();
    const std::vector<std::string> cutList = {"10=19.7", "33.3=44.4"};
    const std::vector<std::string> intact = cuttest::PictureChecksums(Cut(original, cutList).output);
    const auto size = static_cast<size_t>(std::filesystem::file_size(original));
    const struct {
        const char* name;
        size_t keep;       // bytes of the source kept
        size_t appended;   // bytes added after them
        bool whole;        // the output is the intact one's, else a part of it
    } cases[] = {
        {"an eighth of its size appended", size, size / 8, true},
        {"cut short inside its data", size * 17 / 20, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir sources;
        const std::filesystem::path source = sources / "source.wmv";
        std::filesystem::copy_file(original, source);
        std::filesystem::resize_file(source, c.keep + c.appended);
        const Cut cut(source, cutList);
        cut.ExpectQuietRun();
        const std::vector<std::string> pictures = cuttest::PictureChecksums(cut.output);
        if (c.whole) {
            EXPECT_EQ(pictures, intact);
        } else {
            // About 51 s of the source's 60 lie in its first 85 %: the first
            // two parts (100 and 136 frames) and some of the third.
            ASSERT_GT(pictures.size(), 100u + 136u);
            ASSERT_LT(pictures.size(), intact.size());
            // The last frame may have lost its end with the file's.
            EXPECT_TRUE(std::equal(pictures.begin(), pictures.end() - 1, intact.begin()));
        }
    }
}

struct HeadCase {
    const char* name;
    std::filesystem::path (*source)();
    std::vector<std::string> cutList;
    std::vector<KeptSegment> segments;
};

class QuilletHeads : public testing::TestWithParam<HeadCase> {};

TEST_P(QuilletHeads, ReencodesEachHeadUpToItsKeyFrame) {
    const std::filesystem::path source = GetParam().source();
    const Cut cut(source, GetParam().cutList);
    cut.ExpectQuietRun();

    const std::vector<cuttest::KeptFrame> kept =
        cuttest::KeptFrames(cuttest::Packets(source, "video"), GetParam().segments, true);
    ExpectFramesAt(cuttest::Packets(cut.output, "video"), kept);

    // Copied frames decode to the source's very pictures; re-encoded ones
    // come close to them.
    const cuttest::Pictures original = cuttest::DecodedPictures(source);
    const cuttest::Pictures pictures = cuttest::DecodedPictures(cut.output);
    ASSERT_EQ(pictures.frames.size(), kept.size());
    std::vector<double> reencoded;
    for (size_t i = 0; i < kept.size(); ++i) {
        const std::vector<uint8_t>& own = original.frames.at(kept[i].source);
        if (kept[i].copied) {
            EXPECT_TRUE(pictures.frames[i] == own) << "frame " << i;
        } else {
            reencoded.push_back(cuttest::LumaPsnr(pictures.frames[i], own, pictures.lumaSize));
        }
    }
    ASSERT_FALSE(reencoded.empty());
    EXPECT_GE(std::accumulate(reencoded.begin(), reencoded.end(), 0.0) / double(reencoded.size()), 30.0);

    // The output's streams keep the source's numbers, order and formats.
    const mediatest::AsfHeader sourceHeader = mediatest::ReadAsfHeader(source);
    const mediatest::AsfHeader header = mediatest::ReadAsfHeader(cut.output);
    ASSERT_EQ(header.streams.size(), sourceHeader.streams.size());
    for (size_t i = 0; i < header.streams.size(); ++i) {
        EXPECT_EQ(header.streams[i].number, sourceHeader.streams[i].number);
        EXPECT_EQ(header.streams[i].video, sourceHeader.streams[i].video);
        EXPECT_EQ(header.streams[i].videoExtra, sourceHeader.streams[i].videoExtra);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, QuilletHeads,
    testing::Values(
        HeadCase{"ThreeFramesBeforeAKeyFrame", &mediatest::CutSourceFile, {"10=19.7"}, {{0, 10'000}, {19'700, kToTheEnd}}},
        HeadCase{"TwoHeads", &mediatest::CutSourceFile, {"10=25", "33.3=44.4"},
                 {{0, 10'000}, {25'000, 33'300}, {44'400, kToTheEnd}}},
        HeadCase{"NoKeyFrameAfterTheStart", &mediatest::CutSourceFile, {"10=55.5"},
                 {{0, 10'000}, {55'500, kToTheEnd}}},
        HeadCase{"LoopFilter", &mediatest::LoopFilterFile, {"0.5=1.25"}, {{0, 500}, {1'250, kToTheEnd}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuilletCut, HeadsFfmpegCannotEncodeKeepTheirSoundAndWaitForTheKeyFrame) {
    const std::filesystem::path original = mediatest::CutSourceFile();
    std::vector<uint8_t> flipped = mediatest::ReadAsfHeader(original).Find(true)->videoExtra;
    flipped[2] ^= 0x08;  // the top-left MV tool
    const struct {
        const char* name;
        uint32_t fourCC;
        std::optional<std::vector<uint8_t>> privateBytes;
    } cases[] = {
        {"WMV3", platform::MakeFourCC('W', 'M', 'V', '3'), std::nullopt},
        {"a WMV2 coding tool FFmpeg does not use", platform::MakeFourCC('W', 'M', 'V', '2'), flipped},
    };
    const std::vector<KeptSegment> segments = {{0, 10'000}, {19'700, 33'300}, {44'400, kToTheEnd}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir sources;
        const std::filesystem::path source = sources / "source.wmv";
        std::filesystem::copy_file(original, source);
        cuttest::PatchVideoFormat(source, c.fourCC, c.privateBytes);
        const Cut cut(source, {"10=19.7", "33.3=44.4"});
        EXPECT_EQ(cut.run.exitCode, 0);
        EXPECT_TRUE(cut.LeftNoTempFile());
        // One line for each head.
        ASSERT_EQ(std::count(cut.run.output.begin(), cut.run.output.end(), '\n'), 2) << cut.run.output;
        EXPECT_NE(cut.run.output.find("19.700 s is not re-encoded"), std::string::npos) << cut.run.output;
        EXPECT_NE(cut.run.output.find("44.400 s is not re-encoded"), std::string::npos) << cut.run.output;

        // ffprobe reads WMV2 only: the output's samples are that.
        cuttest::PatchVideoFormat(cut.output, platform::MakeFourCC('W', 'M', 'V', '2'), c.privateBytes);
        const std::vector<cuttest::KeptFrame> kept =
            cuttest::KeptFrames(cuttest::Packets(original, "video"), segments, false);
        ExpectFramesAt(cuttest::Packets(cut.output, "video"), kept);

        // The sound runs on: no gap longer than a video frame, and each
        // head's stretch before its key frame has its sound.
        const std::vector<ProbedPacket> audio = cuttest::Packets(cut.output, "audio");
        ASSERT_FALSE(audio.empty());
        for (size_t i = 1; i < audio.size(); ++i) EXPECT_LE(audio[i].ptsMs - End(audio[i - 1]), 100) << i;
        for (const cuttest::KeptFrame& frame : kept) {
            if (!frame.joinStart || frame.outputMs == kept.front().outputMs) continue;
            const auto inHead = std::count_if(audio.begin(), audio.end(), [&](const ProbedPacket& packet) {
                return packet.ptsMs < frame.outputMs && packet.ptsMs >= frame.outputMs - 300;
            });
            EXPECT_GE(inHead, 5) << "before the join key frame at " << frame.outputMs;
        }
    }
}

}  // namespace
