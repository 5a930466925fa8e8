// Peak resident memory of the player on crafted recordings: a first
// rectangle of 16384 x 16384 is refused before any picture memory is
// taken, a seek rebuild of the largest area a canvas takes stays within
// the canvas and the rebuild's budget, whatever the number of decoders, and
// a page of tiny players costs little.
//
// Labelled load: it encodes 8K pictures and measures the whole process, so
// it runs on request, in the plain build (a sanitizer's allocator keeps
// freed memory and would be measured instead).
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "pellorin/rebuild_pipeline.h"
#include "tests/pellorin/player_fixture.h"
#include "tests/support/resident_memory.h"

namespace pellorintest {
namespace {

using testsupport::PeakResidentBytes;
using testsupport::ResetPeakResident;

constexpr size_t kMiB = size_t{1} << 20;

class PlayerMemory : public PlayerTest {
protected:
    void SetUp() override {
        if (testsupport::kSanitizedAllocator) GTEST_SKIP() << "peak sizes are the sanitizer allocator's";
        PlayerTest::SetUp();
    }

    // Flat-coloured JPEGs of rectangles at the top left of a width x height
    // area: small however large the picture.
    class FlatJpegs {
    public:
        FlatJpegs(int width, int height)
            : pixels_(static_cast<size_t>(width) * 3 * height, 0x80),
              capacity_(common::IJL_JpegLib::MaxEncodedSize(width, height)),
              out_(std::make_unique_for_overwrite<uint8_t[]>(capacity_)) {}

        std::vector<uint8_t> Of(const Rect& rect) {
            const int size = codec_.Encode(rect, pixels_.data(), out_.get(), capacity_, false);
            return std::vector<uint8_t>(out_.get(), out_.get() + (size > 0 ? size : 0));
        }

    private:
        std::vector<uint8_t> pixels_;  // rows packed: any top-left rectangle's rows follow each other
        size_t capacity_;
        std::unique_ptr<uint8_t[]> out_;
        common::IJL_JpegLib codec_{100, 24};
    };
};

TEST_F(PlayerMemory, AnAreaPastTheBudgetIsRefusedBeforeTakingMemory) {
    testfiles::RecordingBytes file = testfiles::RecordingBytes::Current();
    file.Add(testfiles::Record(0, 500, {0, 0, 16384, 16384}), testfiles::Payload(500, 1));
    const std::string path = (dir_ / "huge.kvd").string();
    testfiles::WriteFile(path, file.Build());
    ASSERT_TRUE(engine_->Open(path));

    ASSERT_TRUE(ResetPeakResident());
    const size_t before = PeakResidentBytes();
    engine_->StartPause();
    time_.FreeRun(true);
    WaitUntil([&] { return !engine_->playing(); });
    engine_->Stop();
    EXPECT_FALSE(engine_->canvas().IsInitialised());
    EXPECT_LT(PeakResidentBytes() - before, 32 * kMiB);
}

// A page of 32 players of a 4 x 4 recording on a 1280 x 1024 screen, each
// having played: none holds a picture of the screen's size (3.75 MiB each
// for the hidden full-screen window and as much for the memory surface).
TEST_F(PlayerMemory, ThirtyTwoTinyPlayersStayTiny) {
    ui::testing::SetHeadlessScreenSize({1280, 1024});
    const std::string path = WriteShots({Part(0, {0, 0, 4, 4}, 1)}, "tiny.kvd");
    time_.FreeRun(true);
    ASSERT_TRUE(ResetPeakResident());
    const size_t before = PeakResidentBytes();
    std::vector<std::unique_ptr<pellorin::PlayEngine>> players;
    for (int i = 0; i < 32; ++i) {
        pellorin::PlayEngine& player = *players.emplace_back(std::make_unique<pellorin::PlayEngine>(window_));
        ASSERT_TRUE(player.Open(path));
        player.StartPause();
        WaitUntil([&] { return !player.playing(); });
    }
    const size_t growth = PeakResidentBytes() - before;
    std::cout << "32 tiny players: peak resident growth " << growth / 1024 << " KiB\n";
    players.clear();
    ui::testing::SetHeadlessScreenSize({1024, 768});
    EXPECT_LT(growth, 16 * kMiB);
}

// The largest area, and a rebuild of 8 records that no later record
// covers, each a picture of nearly the whole area: without a budget, every
// slot of every decoder would hold one.
TEST_F(PlayerMemory, ARebuildOfTheLargestAreaStaysWithinTheBudget) {
    constexpr int kWidth = 7680;
    constexpr int kHeight = 4320;
    constexpr uint32_t kRecords = 8;
    constexpr size_t kCanvas = size_t{kWidth} * 3 * kHeight;
    static_assert(kCanvas <= common::FrameCanvas::kMaxImageBytes);
    {
        FlatJpegs jpegs(kWidth, kHeight);
        testfiles::RecordingBytes file = testfiles::RecordingBytes::Current();
        for (uint32_t i = 0; i < kRecords; ++i) {
            const Rect rect{0, 0, kWidth, kHeight - static_cast<int32_t>(i) * 16};
            const std::vector<uint8_t> jpeg = jpegs.Of(rect);
            ASSERT_FALSE(jpeg.empty());
            file.Add(testfiles::Record(i * 100, static_cast<uint32_t>(jpeg.size()), rect), jpeg);
        }
        file.Add(testfiles::Record(1'000'000, 0, {0, 0, 16, 16}));  // keeps the run going
        testfiles::WriteFile((dir_ / "8k.kvd").string(), file.Build());
    }
    ASSERT_TRUE(engine_->Open((dir_ / "8k.kvd").string()));

    ASSERT_TRUE(ResetPeakResident());
    const size_t before = PeakResidentBytes();
    StartRun();
    engine_->Seek(kRecords * 100 - 50);
    time_.Step();  // the pass that rebuilds
    ASSERT_FALSE(engine_->seekPending());
    const size_t peak = PeakResidentBytes() - before;
    std::cout << "peak resident growth: " << peak / kMiB << " MiB\n";
    // The canvas's two pictures, the rebuild's budget and room for the
    // decoders and the screen-sized drawing surface.
    EXPECT_LT(peak, 2 * kCanvas + pellorin::RebuildPipeline::kMemoryBudget + 64 * kMiB)
        << "peak " << peak / kMiB << " MiB with " << pellorin::RebuildPipeline::DefaultWorkers() << " decoders";
    StopRun();
}

}  // namespace
}  // namespace pellorintest
