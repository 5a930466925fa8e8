/*
 * Tests the tray layer: an icon registry keyed by window and id, its testing hooks for listing
 * icons, clicking them and answering menus, the choice and scaling of icon images and the popup
 * menu's layout. The fixture resets the tray's test state and creates a small window around each
 * test, because icons and menus are refused for anything that is not a live window. Cases check
 * the add, modify and delete rules, the cutting of long tips at UTF-8 character boundaries, the
 * messages posted by clicks and menu answers, and the premultiplied pixels of icon pictures.
 */
#include "platform/tray/tray_icon.h"

#include <gtest/gtest.h>

#include "platform/tray/argb_picture.h"
#include "platform/tray/icon_resources.h"
#include "platform/tray/menu_layout.h"
#include "platform/ui/device_context.h"
#include "platform/ui/message_queue.h"

namespace {

namespace ui = platform::ui;
namespace tray = platform::tray;

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears icons and pending menu answers left by earlier tests, since the tray's test state
        // outlives each test.
        tray::testing::Reset();
        ui::RegisterWindowClass({.name = "TrayTestWindow", .proc = ui::DefWindowProc});
        window_ = ui::CreateWindow({.className = "TrayTestWindow", .rect = ui::Rect::FromSize(0, 0, 10, 10)});
        ASSERT_NE(window_, ui::Window::None);
    }
    void TearDown() override {
        ui::DestroyWindow(window_);
        ui::UnregisterWindowClass("TrayTestWindow");
        // Reset again so no icon outlives the window it names.
        tray::testing::Reset();
    }

    tray::NotifyIconData Icon(std::string tip = "tip") {
        // The callback message WM_USER + 3 and id 1 are what the click test expects back; icon 107
        // is just a resource number carried along.
        return {.window = window_, .id = 1, .callbackMessage = ui::WM_USER + 3, .tip = std::move(tip), .icon = 107};
    }

    ui::Window window_ = ui::Window::None;
};

TEST_F(TrayTest, AddModifyDelete) {
    // Modifying before any add fails, because there is no entry to change.
    EXPECT_FALSE(tray::ModifyTrayIcon(Icon()));
    EXPECT_TRUE(tray::AddTrayIcon(Icon()));
    // A second add with the same window and id is refused rather than duplicated.
    EXPECT_FALSE(tray::AddTrayIcon(Icon()));  // one icon per window and id
    tray::NotifyIconData paused = Icon("暂停");
    paused.icon = 131;
    EXPECT_TRUE(tray::ModifyTrayIcon(paused));
    // The entry is replaced whole, so the list holds exactly the modified data.
    EXPECT_EQ(tray::testing::Icons(), std::vector<tray::NotifyIconData>{paused});
    EXPECT_TRUE(tray::DeleteTrayIcon(window_, 1));
    EXPECT_FALSE(tray::DeleteTrayIcon(window_, 1));
    EXPECT_TRUE(tray::testing::Icons().empty());
}

TEST_F(TrayTest, NoIconForSomethingThatIsNotAWindow) {
    tray::NotifyIconData icon = Icon();
    // A handle that was never created, so both add and menu fail.
    icon.window = ui::Window{12345678};
    EXPECT_FALSE(tray::AddTrayIcon(icon));
    EXPECT_FALSE(tray::TrackPopupMenu({{1, "x"}}, {}, icon.window));
    // An empty menu is refused even for a live window.
    EXPECT_FALSE(tray::TrackPopupMenu({}, {}, window_));
}

TEST_F(TrayTest, LongTipIsCutBetweenCharacters) {
    std::string tip;
    // 50 characters of 3 bytes are 150 bytes; the kept 126 bytes are 42 whole characters, so no
    // character is split.
    for (int i = 0; i < 50; ++i) tip += "录";  // 3 bytes each
    ASSERT_TRUE(tray::AddTrayIcon(Icon(tip)));
    const std::string kept = tray::testing::Icons().at(0).tip;
    EXPECT_EQ(kept.size(), 126u);
    EXPECT_EQ(kept, tip.substr(0, 126));
}

TEST_F(TrayTest, ClickPostsTheCallbackAndAnAnsweredMenuItsCommand) {
    ASSERT_TRUE(tray::AddTrayIcon(Icon()));
    // Id 2 has no icon, so the click is not delivered.
    EXPECT_FALSE(tray::testing::ClickIcon(window_, 2, ui::WM_RBUTTONDOWN));
    // The click point also becomes the cursor position checked below.
    ASSERT_TRUE(tray::testing::ClickIcon(window_, 1, ui::WM_RBUTTONDOWN, {30, 40}));
    ui::Message message;
    ASSERT_TRUE(ui::PeekMessage(message));
    EXPECT_EQ(message.message, ui::WM_USER + 3);
    // wParam carries the icon id and lParam the mouse message.
    EXPECT_EQ(message.wParam, 1u);
    EXPECT_EQ(message.lParam, static_cast<ui::LParam>(ui::WM_RBUTTONDOWN));
    EXPECT_EQ(tray::GetCursorPos(), (ui::Point{30, 40}));

    // An answer for an item the menu does not hold is not sent.
    tray::testing::AnswerNextMenu(99);
    // The menu still returns true although the answer 99 posts nothing.
    ASSERT_TRUE(tray::TrackPopupMenu({{7, "a"}}, {}, window_));
    EXPECT_FALSE(ui::PeekMessage(message));
    tray::testing::AnswerNextMenu(7);
    ASSERT_TRUE(tray::TrackPopupMenu({{7, "a"}}, {}, window_));
    ASSERT_TRUE(ui::PeekMessage(message));
    EXPECT_EQ(message.message, ui::WM_COMMAND);
    EXPECT_EQ(message.wParam, 7u);
}

tray::IconImage Solid(int size, int bitCount, std::uint32_t argb) {
    return {size, size, bitCount, std::vector<std::uint32_t>(static_cast<size_t>(size) * size, argb)};
}

// Trace of the rule: the smallest size at least as large as asked is taken, then the most bits at
// that size. For 8 or 16, size 16 gives 8 bits (colour 3). For 17 to 32, size 32 gives 32 bits
// (colour 4). For 40, size 48 gives colour 5, and for 64 nothing is large enough and the largest
// image, colour 5, is taken.
TEST(IconResourcesTest, BestImageIsTheSmallestLargeEnoughOfMostColours) {
    const tray::IconGroup group = {Solid(16, 4, 1), Solid(32, 4, 2), Solid(16, 8, 3), Solid(32, 32, 4),
                                   Solid(48, 32, 5)};
    const struct {
        int size;
        std::uint32_t chosen;  // the chosen image's colour
    } cases[] = {{8, 3}, {16, 3}, {17, 4}, {24, 4}, {32, 4}, {40, 5}, {64, 5}};
    for (const auto& c : cases) {
        const tray::IconImage* best = tray::BestIconImage(group, c.size);
        ASSERT_NE(best, nullptr);
        EXPECT_EQ(best->pixels[0], c.chosen) << "size " << c.size;
    }
    EXPECT_EQ(tray::BestIconImage({}, 16), nullptr);
}

TEST(IconResourcesTest, PictureIsTheScaledImageCentredAndPremultiplied) {
    // Half-transparent red, 2 x 2, into a 4 x 6 area: a 4 x 4 square in the
    // middle rows, transparent above and below.
    const tray::IconGroup group = {Solid(2, 32, 0x80FF0000)};
    // Scale is min(4/2, 6/2) = 2, giving a 4 x 4 square centred with (6 - 4) / 2 = 1 empty row
    // above and below; red 0xFF at alpha 0x80 premultiplies to 0x80.
    const tray::ArgbPicture picture = tray::IconPicture(&group, 4, 6);
    ASSERT_EQ(picture.pixels.size(), 24u);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(picture.At(x, y), y == 0 || y == 5 ? 0u : 0x80800000u) << x << "," << y;
        }
    }
    // Over blends onto opaque blue: red stays 0x80 and blue becomes 0xFF * (255 - 128) / 255 =
    // 0x7F.
    EXPECT_EQ(tray::Over(picture.At(1, 1), 0x0000FF), 0x80007Fu);
    // A null group gives a fully transparent picture of the asked size.
    EXPECT_EQ(tray::IconPicture(nullptr, 3, 3).pixels, std::vector<std::uint32_t>(9, 0));
}

TEST(MenuLayoutTest, RowsStackAndOnlyTheHighlightedOneIsLit) {
    const tray::MenuLayout layout({{1, "退出"}, {2, "一个很长的菜单项"}});
    ASSERT_EQ(layout.Items().size(), 2u);
    const ui::Rect first = layout.Row(0), second = layout.Row(1);
    // Rows are adjacent, with no gap between them.
    EXPECT_EQ(second.top, first.bottom);
    // The menu is wider than its longest text, leaving room for margins.
    EXPECT_GT(layout.GetSize().width, ui::DeviceContext::MeasureText(layout.Items()[1].text).width);
    const ui::Point inFirst{first.left + 1, first.top + 1}, inSecond{second.right - 1, second.bottom - 1};
    EXPECT_EQ(layout.ItemAt(inFirst), 0);
    EXPECT_EQ(layout.ItemAt(inSecond), 1);
    // (0, 0) lies on the edge, outside every row.
    EXPECT_EQ(layout.ItemAt({0, 0}), -1);
    // Row bottoms are exclusive, so a point at the last row's bottom hits nothing.
    EXPECT_EQ(layout.ItemAt({first.left, second.bottom}), -1);
    // Draw is given the index of the highlighted row; other rows keep the face colour.
    const ui::Bitmap lit = layout.Draw(1);
    EXPECT_EQ(lit.PixelAt(inFirst.x, inFirst.y), tray::MenuLayout::kFace);
    EXPECT_EQ(lit.PixelAt(inSecond.x, inSecond.y), tray::MenuLayout::kHighlight);
    EXPECT_EQ(lit.PixelAt(0, 0), tray::MenuLayout::kEdge);
}

}  // namespace
