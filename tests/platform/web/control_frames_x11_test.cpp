// Control frames beside GTK in one process: a frame embedded in a GTK
// window lives on when that window goes first (X destroys the frame's X
// window with it), and drawing, moving and ending it then is no fatal
// error; two sets of frames (two browsers) share the frames' window class.
#include "tests/platform/web/webkit_fixture.h"

#include <gtk/gtk.h>

#include <memory>

#include "platform/base/debug_output.h"
#include "platform/ui/window.h"
#include "platform/web/glib_ui_pump.h"
#include "platform/web/gtk_x11_window.h"
#include "platform/web/top_level_frames.h"

namespace webtest {
namespace {

using platform::forms::Rgb;
using platform::web::PageBox;
using platform::web::TopLevelFrames;

class ControlFramesX11 : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WebSession::Get().Started()); }
};

TEST_F(ControlFramesX11, AFrameOutlivesTheWindowItIsEmbeddedIn) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    GdkRGBA grey{0.5, 0.5, 0.5, 1.0};
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_widget_override_background_color(window, GTK_STATE_FLAG_NORMAL, &grey);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_show(window);
    ASSERT_TRUE(RunGlibUntil([] { return WebKitBrowserTest::PixelAt(300, 250) != Rgb{}; }));

    platform::web::GlibUiPump pump;
    TopLevelFrames frames;
    frames.SetForeignParent(platform::web::TopLevelX11Window(window));
    const platform::ui::Window frame = frames.Create(PageBox{10, 10, 100, 100, true});
    ASSERT_NE(frame, platform::ui::Window::None);
    ASSERT_TRUE(RunGlibUntil([] { return WebKitBrowserTest::PixelAt(60, 60) == Rgb{}; }));

    platform::DebugCapture debug;
    gtk_widget_destroy(window);
    // Drawn, moved and shown again into the X window that went with it.
    for (int i = 0; i < 20; ++i) {
        frames.Place(frame, PageBox{20 + i, 20, 120, 90, i % 2 == 0});
        platform::ui::InvalidateRect(frame);
        platform::ui::UpdateWindow(frame);
        g_main_context_iteration(nullptr, FALSE);
    }
    // The X errors of drawing into the vanished window are logged.
    EXPECT_TRUE(RunGlibUntil([&] { return debug.Contains("ui: X error"); }));
    frames.Destroy(frame);
    g_main_context_iteration(nullptr, FALSE);
}

TEST_F(ControlFramesX11, FramesOfTwoBrowsersShareTheirWindowClass) {
    auto first = std::make_unique<TopLevelFrames>();
    TopLevelFrames second;
    const platform::ui::Window kept = second.Create(PageBox{});
    ASSERT_NE(kept, platform::ui::Window::None);
    second.Destroy(kept);
    // The first browser goes while the second has no frame: the class stays.
    first.reset();
    const platform::ui::Window frame = second.Create(PageBox{0, 0, 10, 10, false});
    EXPECT_NE(frame, platform::ui::Window::None);
    second.Destroy(frame);
}

}  // namespace
}  // namespace webtest
