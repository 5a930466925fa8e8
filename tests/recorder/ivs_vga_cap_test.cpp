// IVSVGACap on a simulated kit with fake time: the warm-up and the start,
// the failures it tests the kit for, images converted into frames, and the
// end of the capture.

#include "recorder/ivs_vga_cap.h"

#include "platform/base/text_error.h"
#include "platform/base/tick.h"
#include "tests/recorder/simulated_capture_kit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using common::kGrabChanged;
using common::kGrabNothing;
using common::Rect;
using recorder::IVSVGACap;
using recorder_test::SimulatedCaptureKit;

using Lines = std::vector<std::string>;

// Rows bottom first, 4 bytes a pixel: the fourth is dropped, the rows come
// out top first.
TEST(IVSVGACapTest, ConvertFrameTurnsTheImageUpright) {
    const std::vector<uint8_t> image = {
        // bottom row
        1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99,
        // top row
        11, 12, 13, 99, 14, 15, 16, 99, 17, 18, 19, 99,
    };
    std::vector<uint8_t> frame(3 * 2 * 3, 0xEE);
    IVSVGACap::ConvertFrame(image.data(), 3, 2, frame.data());
    EXPECT_EQ(frame, (std::vector<uint8_t>{11, 12, 13, 14, 15, 16, 17, 18, 19, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Warm-up (a capture made, asked for its height and destroyed, half a
// second apart), then the kept capture at 1500 ms, sized and started; each
// grab takes one image; the end stops and destroys it.
TEST(IVSVGACapTest, WarmsUpStartsGrabsAndEnds) {
    platform::ScopedFakeTime time;
    SimulatedCaptureKit kit;
    std::optional<IVSVGACap> source;
    source.emplace();
    EXPECT_EQ(kit.Calls(), (Lines{"@0 Cap_Create IVSeeVGA 0", "@500 Cap_GetPropery 1 12", "@1000 Cap_Destroy 1",
                                 "@1500 Cap_Create IVSeeVGA 0", "@1500 Cap_GetPropery 2 12",
                                 "@1500 Cap_GetPropery 2 13", "@1500 Cap_SetOutSize 2 4 6", "@1500 Cap_Start 2 0"}));
    EXPECT_EQ(source->Width(), 6);
    EXPECT_EQ(source->Height(), 4);

    // The bottom row of the image white: the frame's last row.
    std::vector<uint8_t>& image = kit.Image();
    std::fill(image.begin(), image.begin() + 6 * 4, 0xFF);
    Rect rect;
    std::vector<uint8_t> out(source->FrameBytes());
    ASSERT_EQ(source->Grab(&rect, out.data(), false), kGrabChanged);
    EXPECT_EQ(rect, (Rect{0, 0, 6, 4}));
    std::vector<uint8_t> expected(6 * 4 * 3, 0);
    std::fill(expected.end() - 6 * 3, expected.end(), 0xFF);
    EXPECT_EQ(out, expected);

    // No image: nothing to deliver, and nothing compared.
    kit.noImage = true;
    EXPECT_EQ(source->Grab(&rect, out.data(), false), kGrabNothing);

    const size_t before = kit.Calls().size();
    source.reset();
    const Lines calls = kit.Calls();
    EXPECT_EQ(Lines(calls.begin() + static_cast<ptrdiff_t>(before), calls.end()),
              (Lines{"@1500 Cap_Stop 2", "@1500 Cap_Destroy 2"}));
    EXPECT_EQ(kit.Live(), 0);
    EXPECT_EQ(calls[before - 1], "@1500 Cap_GetOutImage 2 null 0");
}

struct KitFailure {
    const char* name;
    int failingCreate = 0;
    int32_t height = 4;
    int32_t width = 6;
    const char* lastCall;
};

void PrintTo(const KitFailure& c, std::ostream* out) { *out << c.name; }

class IVSConstructionTest : public ::testing::TestWithParam<KitFailure> {};

// What the kit reports is tested: without a capture, with a side of 0 or
// less, or with a frame over the largest a card source takes, construction
// throws our text and every capture made is destroyed.
TEST_P(IVSConstructionTest, ThrowsWithNoCaptureLeft) {
    const KitFailure& c = GetParam();
    platform::ScopedFakeTime time;
    SimulatedCaptureKit kit;
    kit.failingCreate = c.failingCreate;
    kit.height = c.height;
    kit.width = c.width;
    try {
        IVSVGACap source;
        ADD_FAILURE() << "constructed";
    } catch (const platform::TextError& error) {
        EXPECT_EQ(error.text(), "初始化VGA 采集卡失败!");
    }
    EXPECT_EQ(kit.Calls().back(), c.lastCall);
    EXPECT_EQ(kit.Live(), 0);
}

const KitFailure kKitFailures[] = {
    {.name = "NoWarmUpCapture", .failingCreate = 1, .lastCall = "@0 Cap_Create IVSeeVGA 0"},
    {.name = "NoCapture", .failingCreate = 2, .lastCall = "@1500 Cap_Create IVSeeVGA 0"},
    {.name = "NoHeight", .height = 0, .lastCall = "@1500 Cap_Destroy 2"},
    {.name = "NegativeWidth", .width = -1, .lastCall = "@1500 Cap_Destroy 2"},
    // 524288 x 4 x 3 bytes: 12 more than the largest frame.
    {.name = "FrameTooLarge", .height = 4, .width = 524288, .lastCall = "@1500 Cap_Destroy 2"},
};

INSTANTIATE_TEST_SUITE_P(Kit, IVSConstructionTest, ::testing::ValuesIn(kKitFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The largest frame a card source takes is accepted.
TEST(IVSVGACapTest, LargestFrameIsTaken) {
    platform::ScopedFakeTime time;
    SimulatedCaptureKit kit;
    kit.height = 4;
    kit.width = 524287;  // x 4 x 3 = 0x600000 - 12 bytes
    IVSVGACap source;
    EXPECT_EQ(source.FrameBytes(), IVSVGACap::kMaxFrameBytes);
}

}  // namespace
