/*
 * Draws pictures through FrameCanvas into headless windows pre-filled with a marker colour, then
 * reads the window pixels back. The tests check where the fitted picture lands, what is painted
 * black, what is left alone and how large the memory surface becomes. Each test builds its picture
 * with Picture, which resizes the canvas, writes packed BGR pixels into the scratch buffer and
 * pastes the whole area, and then calls Draw with the window's client rectangle. The suite
 * registers one window class for all tests, and TearDown destroys whatever window a test left in
 * window_, so a test that destroys its own window must set window_ back to None.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "common/frame_canvas.h"
#include "platform/ui/device_context.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"

namespace {

namespace ui = platform::ui;
using common::FittedRect;
using common::FrameCanvas;
using common::Rect;

// Red, blue and green each differ from one another by far more than Near's tolerance of 23 in at
// least one channel, so a slightly blended pixel can only match the colour it came from.
constexpr ui::Color kRed = ui::Rgb(220, 30, 30);
constexpr ui::Color kBlue = ui::Rgb(30, 30, 220);
constexpr ui::Color kGreen = ui::Rgb(30, 200, 60);
// A pixel that still holds kMarker after Draw was neither painted with the picture nor blacked
// out.
constexpr ui::Color kMarker = ui::Rgb(255, 0, 255);  // what the window held before Draw

// A headless window of a given client size, filled with kMarker, and a
// canvas to draw into it.
class CanvasDraw : public ::testing::Test {
protected:
    // Runs once for the suite. It fixes the headless screen at 640 x 480, which the memory-surface
    // test relies on to show the surface is smaller than the screen, and it registers the class
    // that every MakeWindow uses.
    static void SetUpTestSuite() {
        ui::testing::SetHeadlessScreenSize({640, 480});
        ui::WindowClass windowClass;
        windowClass.name = "CanvasDrawTest";
        windowClass.proc = ui::DefWindowProc;
        ui::RegisterWindowClass(windowClass);
    }
    static void TearDownTestSuite() { ui::UnregisterWindowClass("CanvasDrawTest"); }

    // Runs even when a test fails midway, so the window a test created is always destroyed; tests
    // that destroy their own window set window_ to None first, so it is not destroyed twice.
    void TearDown() override {
        if (window_ != ui::Window::None) ui::DestroyWindow(window_);
    }

    // Creates a borderless, visible popup at the origin with a width x height rectangle, then
    // paints all of it kMarker through a device context so that untouched pixels can be recognised
    // afterwards.
    void MakeWindow(int width, int height) {
        ui::WindowParams params;
        params.className = "CanvasDrawTest";
        params.style = ui::WS_POPUP | ui::WS_VISIBLE;
        params.rect = ui::Rect::FromSize(0, 0, width, height);
        window_ = ui::CreateWindow(params);
        ASSERT_NE(window_, ui::Window::None);
        ui::GetDC(window_).FillRect({0, 0, width, height}, kMarker);
    }

    // Passes the client rectangle as left, top, right, bottom. caption asks for a text caption
    // over the picture, and reserveBar keeps a strip at the bottom free; the 620- and
    // 50-pixel-high windows below show this strip is 20 rows.
    void Draw(bool caption = false, bool reserveBar = false) {
        const ui::Rect client = ui::GetClientRect(window_);
        canvas_.Draw(window_, client.left, client.top, client.right, client.bottom, caption, reserveBar);
    }

    // Resizes the canvas to width x height and pastes colour(x, y) over it.
    template <typename Paint>
    void Picture(int width, int height, Paint colour) {
        // The area starts at (10, 20) rather than the origin, so the test depends on Area()
        // returning this same rectangle for the final Paste to cover it exactly.
        canvas_.Resize({10, 20, 10 + width, 20 + height});
        ASSERT_TRUE(canvas_.IsInitialised());
        // Scratch holds packed rows of width * 3 bytes with no padding, so p simply advances three
        // bytes per pixel from one row into the next.
        uint8_t* p = canvas_.Scratch();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x, p += 3) {
                const ui::Color c = colour(x, y);
                // Bytes go in blue, green, red order, which is the order the window shows after
                // Draw (see the exact comparison in EqualSizeIsCopiedPixelForPixel).
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
            }
        }
        canvas_.Paste(canvas_.Area(), false);
    }

    // Allows each channel to be off by up to 23 for pixels that went through scaling, where exact
    // equality would be too strict.
    static bool Near(ui::Color a, ui::Color b) {
        return std::abs(a.r - b.r) < 24 && std::abs(a.g - b.g) < 24 && std::abs(a.b - b.b) < 24;
    }

    ui::Window window_ = ui::Window::None;
    FrameCanvas canvas_;
};

// A 64 x 48 picture in a 200 x 100 window is not enlarged; it is centred at x = (200 - 64) / 2 =
// 68 and y = (100 - 48) / 2 = 26.
TEST_F(CanvasDraw, SmallPictureIsCentredAtItsOwnSizeWithBlackAround) {
    MakeWindow(200, 100);
    Picture(64, 48, [](int, int) { return kGreen; });
    Draw();
    EXPECT_EQ(canvas_.Fitted(), (FittedRect{68, 26, 64, 48}));
    const ui::Bitmap shown = ui::testing::ReadWindowPixels(window_);
    // The window corners and the pixels just outside each edge (x 67 and 68 + 64 = 132, y 25 and
    // 26 + 48 = 74) must be black, and the picture's own corners and centre must be green, because
    // Draw blacks out the client area around the picture.
    const struct {
        int x, y;
        ui::Color expected;
    } probes[] = {{0, 0, ui::kBlack},   {199, 99, ui::kBlack}, {67, 50, ui::kBlack},  {132, 50, ui::kBlack},
                  {100, 25, ui::kBlack}, {100, 74, ui::kBlack}, {68, 26, kGreen},     {131, 73, kGreen},
                  {100, 50, kGreen}};
    for (const auto& probe : probes) {
        EXPECT_EQ(shown.PixelAt(probe.x, probe.y), probe.expected) << probe.x << "," << probe.y;
    }
}

// Equal sizes mean no scaling, so every pixel must match exactly. A width of 41 gives rows of 123
// bytes that the frame pads, so stride handling is checked as well.
TEST_F(CanvasDraw, EqualSizeIsCopiedPixelForPixel) {
    MakeWindow(41, 29);
    // Mixes x and y into a different-looking colour at nearly every pixel, so a shift, flip or
    // channel swap anywhere changes some comparison.
    const auto noise = [](int x, int y) {
        const unsigned v = static_cast<unsigned>(x * 7919 + y * 104729) * 2654435761u;
        return ui::Rgb(v >> 24, (v >> 16) & 255, (v >> 8) & 255);
    };
    Picture(41, 29, noise);
    Draw();
    EXPECT_EQ(canvas_.Fitted(), (FittedRect{0, 0, 41, 29}));
    const ui::Bitmap shown = ui::testing::ReadWindowPixels(window_);
    for (int y = 0; y < 29; ++y) {
        // ASSERT stops at the first mismatch instead of reporting up to 41 * 29 = 1189 failures.
        for (int x = 0; x < 41; ++x) ASSERT_EQ(shown.PixelAt(x, y), noise(x, y)) << x << "," << y;
    }
}

// 200 x 100 into 100 x 100 halves both sides to 100 x 50, centred at y = (100 - 50) / 2 = 25. The
// red left half and blue right half show the picture is neither mirrored nor turned.
TEST_F(CanvasDraw, LargerPictureShrinksKeepingOrientation) {
    MakeWindow(100, 100);
    Picture(200, 100, [](int x, int) { return x < 100 ? kRed : kBlue; });
    Draw();
    EXPECT_EQ(canvas_.Fitted(), (FittedRect{0, 25, 100, 50}));
    const ui::Bitmap shown = ui::testing::ReadWindowPixels(window_);
    // Rows 10 and 90 lie in the black bars above and below the 25..74 band.
    EXPECT_EQ(shown.PixelAt(50, 10), ui::kBlack);
    EXPECT_EQ(shown.PixelAt(50, 90), ui::kBlack);
    EXPECT_TRUE(Near(shown.PixelAt(10, 50), kRed));
    EXPECT_TRUE(Near(shown.PixelAt(90, 50), kBlue));
}

TEST_F(CanvasDraw, BottomUpRowsAreDrawnTurnedOver) {
    MakeWindow(32, 32);
    // With bottom-up rows, the first row in the buffer is the picture's bottom line, so the red
    // rows written first must appear at the bottom of the window.
    canvas_.SetTopDown(false);
    Picture(32, 32, [](int, int y) { return y < 16 ? kRed : kBlue; });
    Draw();
    const ui::Bitmap shown = ui::testing::ReadWindowPixels(window_);
    EXPECT_EQ(shown.PixelAt(5, 2), kBlue);
    EXPECT_EQ(shown.PixelAt(5, 29), kRed);
}

// 620 rows minus the 20-row reserve leave 800 x 600, which 1024 x 768 fills exactly after
// shrinking. Row 600 and everything below it is the reserve and keeps kMarker; it is not even
// blacked out.
TEST_F(CanvasDraw, SeekBarReserveIsLeftUntouched) {
    MakeWindow(800, 620);
    Picture(1024, 768, [](int, int) { return kGreen; });
    Draw(false, true);
    EXPECT_EQ(canvas_.Fitted(), (FittedRect{0, 0, 800, 600}));
    const ui::Bitmap shown = ui::testing::ReadWindowPixels(window_);
    EXPECT_EQ(shown.PixelAt(400, 599), kGreen);
    EXPECT_EQ(shown.PixelAt(400, 600), kMarker);
    EXPECT_EQ(shown.PixelAt(0, 619), kMarker);
}

TEST_F(CanvasDraw, CaptionSitsAtThePicturesCorner) {
    MakeWindow(400, 200);
    Picture(300, 100, [](int, int) { return kGreen; });
    // 300 x 100 in 400 x 200 is not enlarged and is centred at (50, 50).
    Draw(true);
    const FittedRect fitted = canvas_.Fitted();
    ASSERT_EQ(fitted, (FittedRect{50, 50, 300, 100}));
    // The caption box is as large as this measured text; a zero width would leave the dark-pixel
    // scan below with nothing to count.
    const ui::Size text = ui::DeviceContext::MeasureText("正在缓冲...");
    ASSERT_GT(text.width, 0);
    const ui::Bitmap shown = ui::testing::ReadWindowPixels(window_);
    // Default colours: dark text on an opaque white box from the corner.
    EXPECT_EQ(shown.PixelAt(fitted.x, fitted.y), ui::kWhite);
    // Counts pixels with a low green channel inside the box; on a white box, only text can produce
    // them.
    int dark = 0;
    for (int y = fitted.y; y < fitted.y + text.height; ++y) {
        for (int x = fitted.x; x < fitted.x + text.width; ++x) dark += shown.PixelAt(x, y).g < 128;
    }
    EXPECT_GT(dark, 10);
    // Just left of the corner is the black margin, so the box does not spill outside the picture.
    // Right of the box and below it the green picture shows, so the box is exactly the text's
    // size.
    EXPECT_EQ(shown.PixelAt(fitted.x - 1, fitted.y), ui::kBlack);
    EXPECT_EQ(shown.PixelAt(fitted.x + text.width, fitted.y + 1), kGreen);
    EXPECT_EQ(shown.PixelAt(fitted.x, fitted.y + text.height), kGreen);

    Draw(false);  // the next picture covers the caption again
    EXPECT_EQ(ui::testing::ReadWindowPixels(window_).PixelAt(fitted.x, fitted.y), kGreen);
}

// Covers three cases: no picture yet, a 20-row reserve that leaves zero height, and one that
// leaves negative height. In each, Draw must keep Fitted at the empty value {-1, 0, 0, 0} and
// touch no pixel, not even to black it out.
TEST_F(CanvasDraw, NothingIsDrawnWithoutPictureOrRoom) {
    struct Case {
        const char* what;
        int windowWidth, windowHeight;
        bool resize, reserveBar;
    };
    for (const Case c : {Case{"before Resize", 50, 40, false, false},
                         Case{"reserve takes all", 50, 20, true, true},
                         Case{"reserve takes more", 50, 12, true, true}}) {
        SCOPED_TRACE(c.what);
        // A fresh canvas per case, because the fixture's canvas_ would keep the size from the
        // previous case.
        FrameCanvas canvas;
        if (c.resize) canvas.Resize({0, 0, 30, 30});
        MakeWindow(c.windowWidth, c.windowHeight);
        canvas.Draw(window_, 0, 0, c.windowWidth, c.windowHeight, true, c.reserveBar);
        EXPECT_EQ(canvas.Fitted(), (FittedRect{-1, 0, 0, 0}));
        const ui::Bitmap shown = ui::testing::ReadWindowPixels(window_);
        for (int y = 0; y < c.windowHeight; ++y) {
            for (int x = 0; x < c.windowWidth; ++x) ASSERT_EQ(shown.PixelAt(x, y), kMarker);
        }
        // Destroyed here because the next case makes a new window; resetting window_ keeps
        // TearDown from destroying it again.
        ui::DestroyWindow(window_);
        window_ = ui::Window::None;
    }
}

// A small window costs a small memory surface, whatever the screen's size
// (640 x 480 here); it follows the area drawn and can be given back.
TEST_F(CanvasDraw, TheMemorySurfaceHasTheSizeOfTheAreaDrawn) {
    // The picture exists before any window, and only Draw creates the surface, so its size is
    // still 0 x 0.
    Picture(30, 30, [](int, int) { return kGreen; });
    EXPECT_EQ(canvas_.SurfaceSize(), (ui::Size{0, 0}));
    MakeWindow(40, 50);
    Draw(false, true);
    // 50 rows minus the 20-row reserve give a 40 x 30 surface, not the 640 x 480 screen.
    EXPECT_EQ(canvas_.SurfaceSize(), (ui::Size{40, 30}));
    Draw();
    EXPECT_EQ(canvas_.SurfaceSize(), (ui::Size{40, 50}));
    // DropSurface frees the surface; the next Draw builds it again at full size and still shows
    // the picture.
    canvas_.DropSurface();
    EXPECT_EQ(canvas_.SurfaceSize(), (ui::Size{0, 0}));
    Draw();
    EXPECT_EQ(canvas_.SurfaceSize(), (ui::Size{40, 50}));
    EXPECT_EQ(ui::testing::ReadWindowPixels(window_).PixelAt(20, 25), kGreen);
}

TEST_F(CanvasDraw, InvertedOrHugeClientAreasAndDeadWindowsAreHarmless) {
    Picture(30, 30, [](int, int) { return kGreen; });
    // Even without a window, Draw still computes the fit: 30 x 30 in 100 x 100 goes to (35, 35).
    canvas_.Draw(ui::Window::None, 0, 0, 100, 100, true, false);
    EXPECT_EQ(canvas_.Fitted(), (FittedRect{35, 35, 30, 30}));  // drawn, into nothing
    MakeWindow(40, 40);
    const FittedRect before = canvas_.Fitted();
    // A negative width, a bottom at INT_MIN, and a width that overflows int are each refused
    // before Fitted is updated or the window painted.
    canvas_.Draw(window_, 0, 0, -40, 40, false, false);
    canvas_.Draw(window_, 0, 0, 40, INT_MIN, false, true);
    canvas_.Draw(window_, INT_MIN, 0, INT_MAX, 40, false, false);
    EXPECT_EQ(canvas_.Fitted(), before);
    EXPECT_EQ(ui::testing::ReadWindowPixels(window_).PixelAt(20, 20), kMarker);
}

}  // namespace
