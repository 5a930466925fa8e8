// Drawing on the headless back end: fills, lines, stretch-blit colours and
// geometry, text, clipping and composing children.
#include "platform/ui/device_context.h"
#include "platform/ui/stretch_blit.h"
#include "platform/ui/testing.h"
#include "tests/platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace ui = platform::ui;
using uitest::Pump;
using uitest::ScopedClass;

// A 24-bit picture in memory, top-down or bottom-up, filled by a function
// of (x, y) counted from the top.
struct TestPicture {
    // Every byte starts as 0xCD, so the bytes each row holds past its 3 * w pixel bytes (up to the
    // stride from StrideFor24Bit) keep that non-zero value instead of being zero.
    TestPicture(int w, int h, bool topDown, ui::Color (*color)(int, int)) : width(w), height(h), topDown(topDown) {
        stride = ui::StrideFor24Bit(w);
        bytes.assign(static_cast<std::size_t>(stride) * h, 0xCD);
        for (int y = 0; y < h; ++y) {
            // For a bottom-up picture, row y from the top is stored in memory row h - 1 - y. With
            // h = 4, y = 0 lands in the last memory row. The colour function therefore always sees
            // y counted from the top, whichever order is stored.
            std::uint8_t* row = bytes.data() + static_cast<std::size_t>(topDown ? y : h - 1 - y) * stride;
            for (int x = 0; x < w; ++x) {
                const ui::Color c = color(x, y);
                // Each pixel takes three bytes in blue, green, red order, the same order the Fill
                // test reads back from a Bitmap row.
                row[x * 3] = c.b;
                row[x * 3 + 1] = c.g;
                row[x * 3 + 2] = c.r;
            }
        }
    }
    // The view is built from a pointer into bytes, so the TestPicture must outlive every blit that
    // uses the view.
    ui::PictureView View() const { return ui::PictureView{bytes.data(), width, height, stride, topDown}; }
    int width, height, stride;
    bool topDown;
    std::vector<std::uint8_t> bytes;
};

// A 4 x 4 picture where each 2 x 2 quadrant is one flat colour, so halving it or enlarging one
// quadrant has an exact expected result.
ui::Color Quadrants(int x, int y) {
    // 4 x 4: red, green / blue, white quadrants of 2 x 2.
    if (y < 2) return x < 2 ? ui::Rgb(255, 0, 0) : ui::Rgb(0, 255, 0);
    return x < 2 ? ui::Rgb(0, 0, 255) : ui::kWhite;
}
// Each channel wraps at 256, so pictures wider or taller than 256 still give byte values. For
// example, x = 300, y = 5 gives (44, 5, 49).
ui::Color Gradient(int x, int y) { return ui::Rgb(x % 256, y % 256, (x + y) % 256); }
// Neighbouring pixels alternate white and black, so any block with an even pixel count averages to
// mid grey.
ui::Color Checker(int x, int y) { return (x + y) % 2 == 0 ? ui::kWhite : ui::kBlack; }
ui::Color Flat(int, int) { return ui::Rgb(12, 200, 99); }

// Compares each channel on its own. A tolerance of 1 accepts either rounding of an average such as
// 127.5.
bool Near(ui::Color a, ui::Color b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Rect takes left, top, right, bottom. {-5, 8, 50, 50} is clipped to columns 0 to 9 and rows 8 and
// 9 of the 10 x 10 bitmap.
TEST(Fill, IsClippedToTheTarget) {
    ui::Bitmap bitmap(10, 10);
    ui::DeviceContext dc(bitmap);
    EXPECT_EQ(dc.GetSize(), (ui::Size{10, 10}));
    dc.FillRect(ui::Rect{-5, 8, 50, 50}, ui::Rgb(1, 2, 3));
    EXPECT_EQ(bitmap.PixelAt(0, 8), ui::Rgb(1, 2, 3));
    EXPECT_EQ(bitmap.PixelAt(9, 9), ui::Rgb(1, 2, 3));
    // Row 7 lies above the fill, and a new Bitmap reads black there.
    EXPECT_EQ(bitmap.PixelAt(9, 7), ui::kBlack);
    // The pixel stores blue, green, red.
    EXPECT_EQ(bitmap.Row(9)[0], 3);
    EXPECT_EQ(bitmap.Row(9)[2], 1);
}

// drawn lists every pixel the line must light and nothing else. notDrawn is the end point, which
// must stay black.
struct LineCase {
    ui::Point from, to;
    std::vector<ui::Point> drawn;
    ui::Point notDrawn;
};

class Line : public testing::TestWithParam<LineCase> {};

TEST_P(Line, LeavesOutTheEndPoint) {
    const LineCase& c = GetParam();
    ui::Bitmap bitmap(20, 20);
    ui::DeviceContext(bitmap).DrawLine(c.from, c.to, ui::kWhite);
    // Counting the lit pixels over the whole bitmap makes an extra stray pixel fail the test, not
    // only a missing one.
    int lit = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) lit += bitmap.PixelAt(x, y) == ui::kWhite;
    EXPECT_EQ(lit, static_cast<int>(c.drawn.size()));
    for (ui::Point p : c.drawn) EXPECT_EQ(bitmap.PixelAt(p.x, p.y), ui::kWhite) << p.x << "," << p.y;
    EXPECT_EQ(bitmap.PixelAt(c.notDrawn.x, c.notDrawn.y), ui::kBlack);
}

// Covers right, left, down and diagonal lines. A zero-length line draws nothing. A line starting
// at x = -3 shows only its pixels inside the bitmap, at x = 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Directions, Line,
    testing::Values(LineCase{{8, 8}, {12, 8}, {{8, 8}, {9, 8}, {10, 8}, {11, 8}}, {12, 8}},
                    LineCase{{12, 3}, {9, 3}, {{12, 3}, {11, 3}, {10, 3}}, {9, 3}},
                    LineCase{{2, 2}, {2, 5}, {{2, 2}, {2, 3}, {2, 4}}, {2, 5}},
                    LineCase{{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}, {3, 3}},
                    LineCase{{5, 5}, {5, 5}, {}, {5, 5}},
                    LineCase{{-3, 1}, {2, 1}, {{0, 1}, {1, 1}}, {2, 1}}));

// At 1 : 1 scale the blit must be an exact copy for both row orders. Picture pixel (x, y) lands at
// (x + 5, y + 4).
TEST(StretchBlit, EqualSizeCopiesExactlyFromBothRowOrders) {
    for (bool topDown : {true, false}) {
        const TestPicture picture(37, 23, topDown, Gradient);
        ui::Bitmap bitmap(50, 30);
        ui::DeviceContext(bitmap).StretchBlit(ui::Rect::FromSize(5, 4, 37, 23), picture.View());
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x) ASSERT_EQ(bitmap.PixelAt(x + 5, y + 4), Gradient(x, y)) << x << "," << y;
        // (4, 4) is just left of the copy. (42, 26) is just right of its last column (5 + 37 = 42)
        // in its last row (4 + 23 - 1 = 26).
        EXPECT_EQ(bitmap.PixelAt(4, 4), ui::kBlack);
        EXPECT_EQ(bitmap.PixelAt(42, 26), ui::kBlack);
    }
}

// Each destination pixel covers exactly one flat 2 x 2 quadrant, so its average equals that
// quadrant's colour for both row orders.
TEST(StretchBlit, HalvingAveragesEachBlock) {
    for (bool topDown : {true, false}) {
        const TestPicture picture(4, 4, topDown, Quadrants);
        ui::Bitmap bitmap(2, 2);
        ui::DeviceContext(bitmap).StretchBlit(ui::Rect{0, 0, 2, 2}, picture.View());
        EXPECT_EQ(bitmap.PixelAt(0, 0), ui::Rgb(255, 0, 0));
        EXPECT_EQ(bitmap.PixelAt(1, 0), ui::Rgb(0, 255, 0));
        EXPECT_EQ(bitmap.PixelAt(0, 1), ui::Rgb(0, 0, 255));
        EXPECT_EQ(bitmap.PixelAt(1, 1), ui::kWhite);
    }
}

// Each of the 16 x 16 pixels covers a 4 x 4 checker block of 8 white and 8 black pixels, averaging
// 127.5. Picking a single source pixel would give pure black or white, which fails the tolerance
// of 1.
TEST(StretchBlit, ShrinkingAveragesRatherThanSamples) {
    const TestPicture picture(64, 64, true, Checker);
    ui::Bitmap bitmap(16, 16);
    ui::DeviceContext(bitmap).StretchBlit(ui::Rect{0, 0, 16, 16}, picture.View());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_TRUE(Near(bitmap.PixelAt(x, y), ui::Rgb(128, 128, 128), 1));
}

// A 1920 to 1600 and 1080 to 900 shrink is a factor of 1.2, so destination pixels straddle source
// pixels. A flat colour must still come out exact, with no rounding drift. Every 7th row and 3rd
// column is checked.
TEST(StretchBlit, FlatColourStaysExactAtTheFrameScale) {
    const TestPicture picture(1920, 1080, false, Flat);
    ui::Bitmap bitmap(1600, 900);
    ui::DeviceContext(bitmap).StretchBlit(ui::Rect{0, 0, 1600, 900}, picture.View());
    for (int y = 0; y < 900; y += 7)
        for (int x = 0; x < 1600; x += 3) ASSERT_EQ(bitmap.PixelAt(x, y), Flat(0, 0)) << x << "," << y;
}

TEST(StretchBlit, GeometryFollowsTheDestination) {
    // A picture whose left half is red and right half blue, into (10, 20) to
    // (60, 45): the border between them lands at x = 35, nothing outside.
    const TestPicture picture(100, 50, true, [](int x, int) { return x < 50 ? ui::Rgb(255, 0, 0) : ui::Rgb(0, 0, 255); });
    ui::Bitmap bitmap(80, 60);
    ui::DeviceContext(bitmap).StretchBlit(ui::Rect{10, 20, 60, 45}, picture.View());
    // Checks the first and last pixel on each side of the border, then one pixel beyond each edge
    // of the destination (right and bottom are exclusive).
    EXPECT_EQ(bitmap.PixelAt(10, 20), ui::Rgb(255, 0, 0));
    EXPECT_EQ(bitmap.PixelAt(34, 44), ui::Rgb(255, 0, 0));
    EXPECT_EQ(bitmap.PixelAt(35, 20), ui::Rgb(0, 0, 255));
    EXPECT_EQ(bitmap.PixelAt(59, 44), ui::Rgb(0, 0, 255));
    EXPECT_EQ(bitmap.PixelAt(9, 20), ui::kBlack);
    EXPECT_EQ(bitmap.PixelAt(60, 20), ui::kBlack);
    EXPECT_EQ(bitmap.PixelAt(10, 19), ui::kBlack);
    EXPECT_EQ(bitmap.PixelAt(10, 45), ui::kBlack);
}

TEST(StretchBlit, EnlargingKeepsBlocksAndPartOfThePicture) {
    const TestPicture picture(4, 4, true, Quadrants);
    ui::Bitmap bitmap(8, 8);
    // The lower right quadrant alone, enlarged four times.
    ui::DeviceContext(bitmap).StretchBlit(ui::Rect{0, 0, 8, 8}, picture.View(), ui::Rect{2, 2, 4, 4});
    EXPECT_EQ(bitmap.PixelAt(0, 0), ui::kWhite);
    EXPECT_EQ(bitmap.PixelAt(7, 7), ui::kWhite);
    ui::Bitmap doubled(8, 8);
    // Doubling the whole picture puts the red and green border between destination columns 3 and
    // 4.
    ui::DeviceContext(doubled).StretchBlit(ui::Rect{0, 0, 8, 8}, picture.View());
    EXPECT_EQ(doubled.PixelAt(3, 3), ui::Rgb(255, 0, 0));
    EXPECT_EQ(doubled.PixelAt(4, 3), ui::Rgb(0, 255, 0));
}

TEST(StretchBlit, ClippedDestinationMatchesTheUnclippedPicture) {
    const TestPicture picture(300, 200, true, Gradient);
    ui::Bitmap whole(250, 170);
    ui::DeviceContext(whole).StretchBlit(ui::Rect{0, 0, 250, 170}, picture.View());
    // The same destination, shifted so that it reaches outside on every side
    // of a smaller target.
    ui::Bitmap part(100, 60);
    // This destination is also 250 x 170 but offset by (-70, -40). Part pixel (x, y) must equal
    // whole pixel (x + 70, y + 40), so clipping must not shift or rescale the sampling.
    ui::DeviceContext(part).StretchBlit(ui::Rect{-70, -40, 180, 130}, picture.View());
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(part.PixelAt(x, y), whole.PixelAt(x + 70, y + 40)) << x << "," << y;
}

TEST(StretchBlit, DegenerateInputsDrawNothing) {
    const TestPicture picture(4, 4, true, Quadrants);
    ui::Bitmap bitmap(4, 4);
    ui::DeviceContext dc(bitmap);
    // Four degenerate calls: a zero-width destination, an empty view, a source rect outside the 4
    // x 4 picture, and a destination wholly past the bitmap's bottom-right corner. None may change
    // a pixel.
    dc.StretchBlit(ui::Rect{0, 0, 0, 4}, picture.View());
    dc.StretchBlit(ui::Rect{0, 0, 4, 4}, ui::PictureView{});
    dc.StretchBlit(ui::Rect{0, 0, 4, 4}, picture.View(), ui::Rect{10, 10, 20, 20});
    dc.StretchBlit(ui::Rect{4, 4, 8, 8}, picture.View());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(bitmap.PixelAt(x, y), ui::kBlack);
}

TEST(Text, DefaultStyleDrawsDarkGlyphsOnAWhiteBox) {
    const std::string caption = "正在缓冲...";
    const ui::Size size = ui::DeviceContext::MeasureText(caption);
    ASSERT_GT(size.height, 10);
    ASSERT_GT(size.width, 4 * 12);  // four CJK glyphs and three dots
    ui::Bitmap bitmap(200, 40);
    ui::DeviceContext(bitmap).DrawText({10, 5}, caption);
    // The background box starts exactly at the given point and is MeasureText's size wide, so (9,
    // 5) and (10 + width, 5) lie just outside it.
    EXPECT_EQ(bitmap.PixelAt(10, 5), ui::kWhite);  // the opaque background box
    EXPECT_EQ(bitmap.PixelAt(9, 5), ui::kBlack);
    EXPECT_EQ(bitmap.PixelAt(10 + size.width, 5), ui::kBlack);
    // Every one of the four Chinese characters leaves ink in its cell.
    const int cell = ui::DeviceContext::MeasureText("正").width;
    for (int glyph = 0; glyph < 4; ++glyph) {
        int ink = 0;
        for (int y = 5; y < 5 + size.height; ++y)
            for (int x = 10 + glyph * cell; x < 10 + (glyph + 1) * cell; ++x) ink += bitmap.PixelAt(x, y).r < 100;
        EXPECT_GT(ink, 10) << "glyph " << glyph;
    }
}

TEST(Text, TransparentTextLeavesTheBackground) {
    ui::Bitmap bitmap(100, 30);
    // With the third style field false, no pixel may turn white even though white is given as the
    // background, and the bitmap outside the glyphs stays black.
    ui::DeviceContext(bitmap).DrawText({0, 0}, "Hi", ui::TextStyle{ui::Rgb(255, 255, 0), ui::kWhite, false});
    int yellow = 0, white = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            yellow += bitmap.PixelAt(x, y) == ui::Rgb(255, 255, 0);
            white += bitmap.PixelAt(x, y) == ui::kWhite;
        }
    EXPECT_GT(yellow, 5);
    EXPECT_EQ(white, 0);
    EXPECT_EQ(bitmap.PixelAt(99, 29), ui::kBlack);
}

TEST(WindowDrawing, ChildrenAreComposedOverTheirParent) {
    ScopedClass cls(ui::WindowClass{.name = "Composed", .style = 0, .proc = ui::DefWindowProc});
    const ui::Window top = ui::CreateWindow({.className = cls.Name(), .title = "", .style = ui::WS_POPUP | ui::WS_VISIBLE, .rect = ui::Rect::FromSize(0, 0, 40, 30)});
    // The child at (30, 20), 20 x 20, reaches past the 40 x 30 parent to (50, 40), so only its
    // top-left 10 x 10 shows.
    const ui::Window child = ui::CreateWindow({.className = cls.Name(), .title = "", .style = ui::WS_CHILD | ui::WS_VISIBLE, .rect = ui::Rect::FromSize(30, 20, 20, 20), .parent = top});
    Pump();
    ui::GetDC(top).FillRect(ui::Rect{0, 0, 40, 30}, ui::kWhite);
    // The fill is in child coordinates. It is cut first to the child's 20 x 20 and then to the
    // parent's edge when composed.
    ui::GetDC(child).FillRect(ui::Rect{0, 0, 100, 100}, ui::Rgb(0, 0, 255));
    const ui::Bitmap shown = ui::testing::ReadWindowPixels(top);
    ASSERT_EQ(shown.GetSize(), (ui::Size{40, 30}));
    EXPECT_EQ(shown.PixelAt(29, 19), ui::kWhite);
    EXPECT_EQ(shown.PixelAt(30, 20), ui::Rgb(0, 0, 255));
    EXPECT_EQ(shown.PixelAt(39, 29), ui::Rgb(0, 0, 255));  // cut at the parent's edge
    // The child's context keeps its own full size, although only a quarter of it is visible.
    EXPECT_EQ(ui::GetDC(child).GetSize(), (ui::Size{20, 20}));
    ui::ShowWindow(child, ui::SW_HIDE);
    // Hiding the child shows the parent's own white again, so the parent's pixels under the child
    // were kept.
    EXPECT_EQ(ui::testing::ReadWindowPixels(top).PixelAt(30, 20), ui::kWhite);
    ui::DestroyWindow(top);
}

TEST(WindowDrawing, ContextOfAWindowDestroyedMeanwhileDrawsNothing) {
    ScopedClass cls(ui::WindowClass{.name = "Gone", .style = 0, .proc = ui::DefWindowProc});
    const ui::Window w = ui::CreateWindow({.className = cls.Name(), .title = "", .style = ui::WS_POPUP, .rect = ui::Rect::FromSize(0, 0, 40, 30)});
    // The context is taken while the window exists. After DestroyWindow, drawing through it
    // changes nothing and its size reads as empty.
    ui::DeviceContext dc = ui::GetDC(w);
    ui::DestroyWindow(w);
    dc.FillRect(ui::Rect{0, 0, 40, 30}, ui::kWhite);
    dc.DrawText({0, 0}, "x");
    EXPECT_EQ(dc.GetSize(), ui::Size{});
}

}  // namespace
