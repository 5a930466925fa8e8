#include "platform/tray/tray_icon.h"

#include <gtest/gtest.h>

#include "platform/ui/message_queue.h"

namespace {

namespace ui = platform::ui;
namespace tray = platform::tray;

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        tray::testing::Reset();
        ui::RegisterWindowClass({.name = "TrayTestWindow", .proc = ui::DefWindowProc});
        window_ = ui::CreateWindow({.className = "TrayTestWindow", .rect = ui::Rect::FromSize(0, 0, 10, 10)});
        ASSERT_NE(window_, ui::Window::None);
    }
    void TearDown() override {
        ui::DestroyWindow(window_);
        ui::UnregisterWindowClass("TrayTestWindow");
        tray::testing::Reset();
    }

    tray::NotifyIconData Icon(std::string tip = "tip") {
        return {.window = window_, .id = 1, .callbackMessage = ui::WM_USER + 3, .tip = std::move(tip), .icon = 107};
    }

    ui::Window window_ = ui::Window::None;
};

TEST_F(TrayTest, AddModifyDelete) {
    EXPECT_FALSE(tray::ModifyTrayIcon(Icon()));
    EXPECT_TRUE(tray::AddTrayIcon(Icon()));
    EXPECT_FALSE(tray::AddTrayIcon(Icon()));  // one icon per window and id
    tray::NotifyIconData paused = Icon("暂停");
    paused.icon = 131;
    EXPECT_TRUE(tray::ModifyTrayIcon(paused));
    EXPECT_EQ(tray::testing::Icons(), std::vector<tray::NotifyIconData>{paused});
    EXPECT_TRUE(tray::DeleteTrayIcon(window_, 1));
    EXPECT_FALSE(tray::DeleteTrayIcon(window_, 1));
    EXPECT_TRUE(tray::testing::Icons().empty());
}

TEST_F(TrayTest, NoIconForSomethingThatIsNotAWindow) {
    tray::NotifyIconData icon = Icon();
    icon.window = ui::Window{12345678};
    EXPECT_FALSE(tray::AddTrayIcon(icon));
    EXPECT_FALSE(tray::TrackPopupMenu({{1, "x"}}, {}, icon.window));
    EXPECT_FALSE(tray::TrackPopupMenu({}, {}, window_));
}

TEST_F(TrayTest, LongTipIsCutBetweenCharacters) {
    std::string tip;
    for (int i = 0; i < 50; ++i) tip += "录";  // 3 bytes each
    ASSERT_TRUE(tray::AddTrayIcon(Icon(tip)));
    const std::string kept = tray::testing::Icons().at(0).tip;
    EXPECT_EQ(kept.size(), 126u);
    EXPECT_EQ(kept, tip.substr(0, 126));
}

TEST_F(TrayTest, ClickPostsTheCallbackAndAnAnsweredMenuItsCommand) {
    ASSERT_TRUE(tray::AddTrayIcon(Icon()));
    EXPECT_FALSE(tray::testing::ClickIcon(window_, 2, ui::WM_RBUTTONDOWN));
    ASSERT_TRUE(tray::testing::ClickIcon(window_, 1, ui::WM_RBUTTONDOWN, {30, 40}));
    ui::Message message;
    ASSERT_TRUE(ui::PeekMessage(message));
    EXPECT_EQ(message.message, ui::WM_USER + 3);
    EXPECT_EQ(message.wParam, 1u);
    EXPECT_EQ(message.lParam, static_cast<ui::LParam>(ui::WM_RBUTTONDOWN));
    EXPECT_EQ(tray::GetCursorPos(), (ui::Point{30, 40}));

    // An answer for an item the menu does not hold is not sent.
    tray::testing::AnswerNextMenu(99);
    ASSERT_TRUE(tray::TrackPopupMenu({{7, "a"}}, {}, window_));
    EXPECT_FALSE(ui::PeekMessage(message));
    tray::testing::AnswerNextMenu(7);
    ASSERT_TRUE(tray::TrackPopupMenu({{7, "a"}}, {}, window_));
    ASSERT_TRUE(ui::PeekMessage(message));
    EXPECT_EQ(message.message, ui::WM_COMMAND);
    EXPECT_EQ(message.wParam, 7u);
}

}  // namespace
