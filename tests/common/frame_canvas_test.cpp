/*
 * Checks the canvas's window-free parts: FitPicture's sizing arithmetic, how Resize sizes the
 * frame and refuses bad areas, how Paste and PastePicture copy packed 24-bit rows into the padded
 * frame, and the file layout SaveRectAsBmp writes. The CanvasPaste fixture works on a 10 x 6 area
 * at (100, 50), so every pasted rectangle is given in absolute coordinates and must be translated
 * into the area. Frame copies the whole frame, padding included, so tests can check every byte.
 */
#include "common/frame_canvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/base/byte_order.h"
#include "tests/support/temp_dir.h"

namespace {

using common::FitPicture;
using common::FittedRect;
using common::FrameCanvas;
using common::Rect;

// One FitPicture call: the picture size, the available size, and the rectangle it should return as
// x, y, width, height.
struct FitCase {
    int width, height, availableWidth, availableHeight;
    FittedRect expected;
};

class FitPictureTable : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitPictureTable, ShrinksKeepsAspectCentresNeverEnlarges) {
    const FitCase& c = GetParam();
    EXPECT_EQ(FitPicture(c.width, c.height, c.availableWidth, c.availableHeight), c.expected);
}

// Worked examples. 1024 x 768 into 800 x 700 scales by 800 / 1024 to 800 x 600, centred at y =
// (700 - 600) / 2 = 50. 768 x 1024 into 800 x 600 is height-limited to 768 * 600 / 1024 = 450
// wide, at x = (800 - 450) / 2 = 175. In the 1000 x 1080 case, 562 rows give back 562 * 1920 /
// 1080 ≈ 999.1, hence 999 wide at y = (1080 - 562) / 2 = 259. 16384 x 1 shrinks to 0 rows and so
// to 0 x 0 at the centre.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitPictureTable,
    ::testing::Values(FitCase{1024, 768, 800, 600, {0, 0, 800, 600}},      // shrunk to fill
                      FitCase{1024, 768, 800, 700, {0, 50, 800, 600}},     // letterboxed
                      FitCase{640, 480, 800, 600, {80, 60, 640, 480}},     // never enlarged
                      FitCase{768, 1024, 800, 600, {175, 0, 450, 600}},    // pillarboxed
                      FitCase{1920, 1080, 1600, 900, {0, 0, 1600, 900}},   // same aspect
                      FitCase{1920, 1080, 1920, 1080, {0, 0, 1920, 1080}}, // one to one
                      FitCase{1920, 1080, 1000, 1080, {0, 259, 999, 562}},  // 562.5 cut, then width trimmed
                      FitCase{16384, 1, 100, 100, {50, 50, 0, 0}}));       // too thin to show

// SetUp leaves the canvas initialised, so any later Resize in a test is ignored until
// ClearInitialised is called.
class CanvasPaste : public ::testing::Test {
protected:
    // A 10 x 6 area away from the origin: stride 32 (30 bytes and 2 padding).
    const Rect area_{100, 50, 110, 56};
    FrameCanvas canvas_;

    void SetUp() override {
        canvas_.Resize(area_);
        ASSERT_TRUE(canvas_.IsInitialised());
    }

    // Writes first, first + 1, and so on into the scratch's leading bytes, wrapping at 256, so
    // each frame byte's source position can be read back from its value.
    void FillScratch(int bytes, uint8_t first) {
        for (int i = 0; i < bytes; ++i) canvas_.Scratch()[i] = static_cast<uint8_t>(first + i);
    }

    // Copies the whole frame, stride padding included: ImageSize bytes.
    std::vector<uint8_t> Frame() const {
        return {canvas_.FullFrame(), canvas_.FullFrame() + canvas_.ImageSize()};
    }
};

// The stride is 10 * 3 = 30 bytes rounded up to a multiple of four, giving 32. The frame starts
// all zero (black), and nothing is fitted yet.
TEST_F(CanvasPaste, SizesFromTheArea) {
    EXPECT_EQ(canvas_.Width(), 10);
    EXPECT_EQ(canvas_.Height(), 6);
    EXPECT_EQ(canvas_.Stride(), 32);
    EXPECT_EQ(canvas_.ImageSize(), 32u * 6);
    EXPECT_EQ(canvas_.ScratchSize(), 32u * 6);
    EXPECT_EQ(canvas_.Area(), area_);
    EXPECT_EQ(canvas_.Fitted(), (FittedRect{-1, 0, 0, 0}));
    for (uint8_t b : Frame()) ASSERT_EQ(b, 0);
}

TEST_F(CanvasPaste, CopiesPackedRowsToTheirOffsets) {
    FillScratch(3 * 3 * 2, 1);  // 3 x 2 pixels
    // The rectangle starts 3 pixels right and 2 rows down in the area, so it lands in rows 2 and 3
    // at bytes 3 * 3 = 9 to 17. Scratch rows are packed at 9 bytes, so frame byte (row, col) gets
    // 1 + (row - 2) * 9 + (col - 9).
    canvas_.Paste({103, 52, 106, 54}, false);
    const auto frame = Frame();
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 32; ++col) {
            const bool inside = row >= 2 && row < 4 && col >= 9 && col < 18;
            const uint8_t expected = inside ? static_cast<uint8_t>(1 + (row - 2) * 9 + (col - 9)) : 0;
            ASSERT_EQ(frame[row * 32 + col], expected) << "row " << row << " byte " << col;
        }
    }
}

TEST_F(CanvasPaste, APictureFromElsewherePastesAsTheScratchDoes) {
    FillScratch(3 * 3 * 2, 1);
    canvas_.Paste({103, 52, 106, 54}, false);
    const auto fromScratch = Frame();
    // Clearing returns the frame to black. The same bytes pasted from an outside buffer must then
    // give the same frame, while a rectangle running past the area's edges, or a null buffer, must
    // change nothing.
    canvas_.Paste({}, true);
    std::vector<uint8_t> picture(3 * 3 * 2);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(1 + i);
    canvas_.PastePicture({103, 52, 106, 54}, picture.data());
    EXPECT_EQ(Frame(), fromScratch);
    canvas_.PastePicture({108, 54, 111, 56}, picture.data());  // reaches outside
    canvas_.PastePicture({103, 52, 106, 54}, nullptr);
    EXPECT_EQ(Frame(), fromScratch);
}

// Each frame row takes 30 bytes from the packed scratch, so row 5 byte 29 holds scratch byte 5 *
// 30 + 29.
TEST_F(CanvasPaste, WholeAreaFillsEveryRowUpToThePadding) {
    FillScratch(30 * 6, 0);
    canvas_.Paste(area_, false);
    const auto frame = Frame();
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(frame[29], 29);
    EXPECT_EQ(frame[30], 0);  // padding stays black
    EXPECT_EQ(frame[5 * 32 + 29], static_cast<uint8_t>(5 * 30 + 29));
}

TEST_F(CanvasPaste, RectanglesNotInsideTheAreaChangeNothing) {
    FillScratch(30 * 6, 9);
    // These rectangles start left of or above the area, end past its right or bottom edge, have
    // zero width, are inverted, span the whole int range, or are empty; none may write a byte.
    for (const Rect bad : {Rect{99, 50, 102, 52}, Rect{100, 49, 102, 52}, Rect{108, 54, 111, 56},
                           Rect{108, 54, 110, 57}, Rect{103, 52, 103, 54}, Rect{106, 52, 103, 54},
                           Rect{103, 54, 106, 52}, Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, Rect{}}) {
        canvas_.Paste(bad, false);
    }
    for (uint8_t b : Frame()) ASSERT_EQ(b, 0);
}

TEST_F(CanvasPaste, ClearPaintsEverythingBlack) {
    FillScratch(30 * 6, 1);
    canvas_.Paste(area_, false);
    // With clear set, the rectangle is not used: even one starting at INT_MIN blacks the whole
    // frame.
    canvas_.Paste({INT_MIN, 0, 0, 0}, true);
    for (uint8_t b : Frame()) ASSERT_EQ(b, 0);
}

// While the canvas is initialised, Resize keeps the old area. After ClearInitialised it takes the
// new one, at 20 * 3 = 60 bytes a row, already a multiple of four.
TEST_F(CanvasPaste, ResizeWaitsForTheOwnerToClearTheMark) {
    canvas_.Resize({0, 0, 20, 20});
    EXPECT_EQ(canvas_.Area(), area_);
    canvas_.ClearInitialised();
    EXPECT_FALSE(canvas_.IsInitialised());
    canvas_.Resize({0, 0, 20, 20});
    EXPECT_TRUE(canvas_.IsInitialised());
    EXPECT_EQ(canvas_.Width(), 20);
    EXPECT_EQ(canvas_.Stride(), 60);
}

// After FreeBuffers there is no buffer to write, so a paste or clear must simply return.
TEST_F(CanvasPaste, FreedBuffersTakeNoPastes) {
    canvas_.FreeBuffers();
    EXPECT_EQ(canvas_.Scratch(), nullptr);
    EXPECT_EQ(canvas_.ScratchSize(), 0u);
    canvas_.Paste(area_, false);
    canvas_.Paste(area_, true);
}

// Before any Resize there are no buffers, and pastes and clears are ignored.
TEST(FrameCanvas, NothingHappensBeforeResize) {
    FrameCanvas canvas;
    EXPECT_FALSE(canvas.IsInitialised());
    EXPECT_EQ(canvas.Scratch(), nullptr);
    EXPECT_EQ(canvas.FullFrame(), nullptr);
    canvas.Paste({0, 0, 0, 0}, false);
    canvas.Paste({0, 0, 1, 1}, false);
    canvas.Paste({0, 0, 1, 1}, true);
    EXPECT_EQ(canvas.Fitted(), (FittedRect{-1, 0, 0, 0}));
}

// Zero or inverted sizes, more than 16384 pixels on a side, spans that overflow int, and byte
// counts past the limit are all refused, leaving the canvas as if it had never been resized.
TEST(FrameCanvas, RefusesAreasItCannotHold) {
    for (const Rect bad : {Rect{}, Rect{0, 0, 0, 10}, Rect{0, 0, 10, 0}, Rect{10, 10, 0, 0}, Rect{0, 0, 16385, 1},
                           Rect{0, 0, 1, 16385}, Rect{INT_MIN, 0, INT_MAX, 1}, Rect{0, INT_MIN, 1, INT_MAX},
                           // Pictures past kMaxImageBytes: the largest takes 2048 rows of 16384.
                           Rect{0, 0, 16384, 2049}, Rect{0, 0, 16384, 16384}}) {
        FrameCanvas canvas;
        canvas.Resize(bad);
        EXPECT_FALSE(canvas.IsInitialised());
        EXPECT_EQ(canvas.Scratch(), nullptr);
        EXPECT_EQ(canvas.Width(), 0);
    }
    // The widest area allowed: 16384 pixels from -8192 to 8192, which shows a negative left edge
    // is accepted. 16384 * 3 = 49152 is already a multiple of four.
    FrameCanvas widest;
    widest.Resize({-8192, 0, 8192, 1});
    EXPECT_TRUE(widest.IsInitialised());
    EXPECT_EQ(widest.Stride(), 16384 * 3);
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 5 pixels make 15 bytes a row. Both the source and the file round that to 16, but the file's
// padding byte is written as 0, not copied from the source's 0xEE.
TEST(SaveRectAsBmp, WritesTopDownRowsWithPadding) {
    testsupport::TempDir dir;
    // 5 x 2, source rows padded to 16 bytes; the padding byte is not copied.
    std::vector<uint8_t> pixels(32);
    for (int i = 0; i < 32; ++i) pixels[i] = static_cast<uint8_t>(i % 16 == 15 ? 0xEE : 1 + i);
    const auto path = dir / "rect.bmp";
    ASSERT_TRUE(common::SaveRectAsBmp({7, 3, 12, 5}, pixels.data(), path.string()));

    const auto bmp = ReadFile(path);
    // 54 header bytes (14 file header plus 40 info header) and 2 rows of 16 bytes.
    ASSERT_EQ(bmp.size(), 86u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(platform::ReadLe32(&bmp[2]), 86u);
    EXPECT_EQ(platform::ReadLe32(&bmp[6]), 0u);
    EXPECT_EQ(platform::ReadLe32(&bmp[10]), 54u);
    EXPECT_EQ(platform::ReadLe32(&bmp[14]), 40u);
    EXPECT_EQ(static_cast<int32_t>(platform::ReadLe32(&bmp[18])), 5);
    // A negative BMP height marks top-down rows, so source row 0 is also the first row in the
    // file.
    EXPECT_EQ(static_cast<int32_t>(platform::ReadLe32(&bmp[22])), -2);
    EXPECT_EQ(platform::ReadLe16(&bmp[26]), 1);
    EXPECT_EQ(platform::ReadLe16(&bmp[28]), 24);
    EXPECT_EQ(platform::ReadLe32(&bmp[30]), 0u);
    EXPECT_EQ(platform::ReadLe32(&bmp[34]), 32u);
    // The resolution and palette-count fields of the info header are all zero.
    for (int i = 38; i < 54; ++i) EXPECT_EQ(bmp[i], 0) << i;
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 15; ++i) EXPECT_EQ(bmp[54 + row * 16 + i], 1 + row * 16 + i);
        EXPECT_EQ(bmp[54 + row * 16 + 15], 0);
    }
}

// Each bad rectangle must fail before the file is created, so no file appears. A path into a
// missing directory fails as well.
TEST(SaveRectAsBmp, RefusesBadRectanglesAndPaths) {
    testsupport::TempDir dir;
    const std::vector<uint8_t> pixels(64);
    const auto path = dir / "bad.bmp";
    for (const Rect bad : {Rect{0, 0, 0, 2}, Rect{5, 0, 0, 2}, Rect{0, 0, 16385, 1}, Rect{INT_MIN, 0, INT_MAX, 1}}) {
        EXPECT_FALSE(common::SaveRectAsBmp(bad, pixels.data(), path.string()));
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(common::SaveRectAsBmp({0, 0, 1, 1}, pixels.data(), (dir / "missing" / "x.bmp").string()));
}

}  // namespace
