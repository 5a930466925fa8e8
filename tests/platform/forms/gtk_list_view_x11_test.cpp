// A list view on GTK, on an Xvfb of the test's own without a window
// manager: a tree view whose header shows the columns' captions at their
// widths, and a caption changed later. GTK starts once per process, so this
// test has a binary of its own; the screen is kept as a PNG with the test
// output.
#include <gtest/gtest.h>

#include "tests/support/private_x_server.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/forms/gtk_forms_backend.h"
#include "platform/forms/tapplication.h"
#include "platform/forms/tform.h"
#include "platform/forms/ttnt_list_view.h"
#include "tests/support/x11/x_pixels.h"

namespace {

using namespace platform::forms;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

GtkTreeViewColumn* Column(GtkWidget* view, int index) {
    return gtk_tree_view_get_column(GTK_TREE_VIEW(view), index);
}

// Pixels of text (grey or darker, on the header's white or light grey)
// inside `r` of the screen; the screen kept as `name`.png.
int TextPixelsOnScreen(const TRect& r, const std::string& name) {
    const testsupport::XPixels shot = testsupport::ReadXPixels(
        GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), GDK_ROOT_WINDOW(), {0, 0, kScreenWidth, kScreenHeight});
    if (shot.values.empty()) return -1;
    EXPECT_FALSE(testsupport::KeepPng(shot, "forms_gtk_x11", name).empty());
    int text = 0;
    for (int y = r.Top; y < r.Bottom; ++y) {
        for (int x = r.Left; x < r.Right; ++x) {
            const uint32_t v = shot.At(x, y);
            if (((v >> 16) & 255) + ((v >> 8) & 255) + (v & 255) < 600) ++text;
        }
    }
    return text;
}

TEST(GtkListViewX11, HeaderShowsTheColumnsCaptionsAtTheirWidths) {
    // Lives as long as GTK, which keeps its connection to the end.
    static testsupport::PrivateXServer server(kScreenWidth, kScreenHeight);
    setenv("DISPLAY", server.DisplayName().c_str(), 1);
    unsetenv("KVD_UI");
    ASSERT_TRUE(StartFormsBackend());

    auto form = Create<TForm>(nullptr);
    form->SetBounds(20, 20, 400, 300);
    auto& list = CreateOwned<TTntListView>(*form);
    list.SetParent(form.get());
    list.SetBounds(10, 10, 380, 200);
    TTntListColumn& name = list.Columns().Add();
    name.SetCaption("Name");
    name.SetWidth(150);
    list.Columns().Add().SetCaption("Size");
    form->Show();
    Application().ProcessMessages();

    ASSERT_NE(list.Peer(), nullptr);
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(static_cast<GtkWidget*>(list.Peer()->NativeHandle())));
    ASSERT_TRUE(GTK_IS_TREE_VIEW(view));
    EXPECT_TRUE(gtk_tree_view_get_headers_visible(GTK_TREE_VIEW(view)));
    ASSERT_EQ(gtk_tree_view_get_n_columns(GTK_TREE_VIEW(view)), 2u);
    EXPECT_STREQ(gtk_tree_view_column_get_title(Column(view, 0)), "Name");
    EXPECT_STREQ(gtk_tree_view_column_get_title(Column(view, 1)), "Size");
    EXPECT_EQ(gtk_tree_view_column_get_width(Column(view, 0)), 150);
    // The first header's caption is drawn at the list's top left.
    EXPECT_GT(TextPixelsOnScreen(TRect::FromSize(20 + 10 + 2, 20 + 10 + 2, 146, 20), "list_view"), 20);

    // A caption changed later (a language file read) shows at once.
    list.Columns().Items(1).SetCaption("Größe");
    Application().ProcessMessages();
    EXPECT_STREQ(gtk_tree_view_column_get_title(Column(view, 1)), "Größe");
    form.reset();
}

}  // namespace
