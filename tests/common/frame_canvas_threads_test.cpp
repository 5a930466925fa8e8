// The player pastes and draws on its playback thread while the control's
// thread redraws the window and a new recording resizes the canvas: these
// must meet safely (run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <thread>

#include "common/frame_canvas.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"

namespace {

namespace ui = platform::ui;
using common::FittedRect;
using common::FrameCanvas;

// Three threads share one canvas. One pastes and sometimes clears, one draws with and without
// caption and reserve, and the main thread repeatedly releases and resizes, so the area changes
// under the other two.
TEST(FrameCanvasThreads, PasteResizeAndDrawMeetSafely) {
    ui::testing::SetHeadlessScreenSize({320, 240});
    ui::WindowClass windowClass;
    windowClass.name = "CanvasThreadsTest";
    windowClass.proc = ui::DefWindowProc;
    ui::RegisterWindowClass(windowClass);
    ui::WindowParams params;
    params.className = "CanvasThreadsTest";
    params.style = ui::WS_POPUP | ui::WS_VISIBLE;
    params.rect = ui::Rect::FromSize(0, 0, 160, 120);
    const ui::Window window = ui::CreateWindow(params);
    ASSERT_NE(window, ui::Window::None);

    FrameCanvas canvas;
    canvas.Resize({0, 0, 64, 48});
    std::thread paster([&] {
        for (int i = 0; i < 3000; ++i) {
            const int x = i % 56;
            // Rectangles reach at most x + 8 = 63 and y + 8 = 47, so they fit the 64 x 48 area; in
            // the 80 x 40 area, the ones reaching below row 40 are refused.
            canvas.Paste({x, x % 40, x + 8, x % 40 + 8}, i % 100 == 0);
        }
    });
    std::thread drawer([&] {
        for (int i = 0; i < 300; ++i) {
            canvas.Draw(window, 0, 0, 160, 120, i % 2 == 0, i % 3 == 0);
            (void)canvas.Fitted();
        }
    });
    for (int i = 0; i < 300; ++i) {
        canvas.ClearInitialised();
        canvas.Resize(i % 2 == 0 ? common::Rect{0, 0, 80, 40} : common::Rect{0, 0, 64, 48});
    }
    paster.join();
    drawer.join();

    // The last Resize, at i = 299, picks 64 x 48, which in 160 x 120 centres at ((160 - 64) / 2,
    // (120 - 48) / 2) = (48, 36).
    canvas.Draw(window, 0, 0, 160, 120, false, false);
    EXPECT_EQ(canvas.Fitted(), (FittedRect{48, 36, 64, 48}));
    ui::DestroyWindow(window);
    ui::UnregisterWindowClass("CanvasThreadsTest");
}

}  // namespace
