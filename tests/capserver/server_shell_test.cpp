// The capture server's hidden window, tray icon and menu, headless: the
// icon's clicks, the one menu item, the restarted desktop shell, and the
// ways the loop ends.

#include "capserver/server_shell.h"

#include <gtest/gtest.h>

#include "platform/tray/tray_icon.h"
#include "platform/ui/message_queue.h"

namespace {

using capserver::ServerShell;
namespace ui = platform::ui;
namespace tray = platform::tray;

// Each test gets a shell with a created main window and an added tray icon. The fake tray is reset
// around each test, so icons and menus from another test are not counted.
class ServerShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        tray::testing::Reset();
        shell_.RegisterMainWindowClass();
        ASSERT_TRUE(shell_.CreateMainWindow());
        ASSERT_TRUE(shell_.AddTrayIcon());
    }
    void TearDown() override { tray::testing::Reset(); }

    // Delivers mouseMessage as a click on the shell's icon; `at` is where a menu it opens is
    // placed, as the right-click test checks.
    bool Click(uint32_t mouseMessage, ui::Point at = {}) {
        return tray::testing::ClickIcon(shell_.MainWindow(), ServerShell::kTrayIconId, mouseMessage, at);
    }

    ServerShell shell_;
};

TEST_F(ServerShellTest, StartsHiddenWithTheReadyIcon) {
    EXPECT_TRUE(ui::IsWindow(shell_.MainWindow()));
    EXPECT_FALSE(ui::IsWindowVisible(shell_.MainWindow()));
    const auto icons = tray::testing::Icons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0], (tray::NotifyIconData{.window = shell_.MainWindow(),
                                              .id = 1,
                                              .callbackMessage = ui::WM_USER + 3,
                                              .tip = "Kvd Server Ready",
                                              .icon = 107}));
}

TEST_F(ServerShellTest, RightClickMenuQuitsWithZero) {
    // The queued answer makes the next menu shown return the exit item, and that ends
    // RunMessageLoop with 0.
    tray::testing::AnswerNextMenu(ServerShell::IDM_TRAY_EXIT);
    ASSERT_TRUE(Click(ui::WM_RBUTTONDOWN, {700, 500}));
    EXPECT_EQ(shell_.RunMessageLoop(), 0);
    const auto menus = tray::testing::MenusShown();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].items, (std::vector<tray::MenuItem>{{32771, "退出"}}));
    EXPECT_EQ(menus[0].at, (ui::Point{700, 500}));
    EXPECT_EQ(menus[0].owner, shell_.MainWindow());
    // Removing the icon is a separate step from ending the loop; afterwards the fake tray holds no
    // icons.
    shell_.RemoveTrayIcon();
    EXPECT_TRUE(tray::testing::Icons().empty());
}

TEST_F(ServerShellTest, OtherClicksAndADismissedMenuDoNothing) {
    for (uint32_t mouse : {ui::WM_LBUTTONDOWN, ui::WM_LBUTTONUP, ui::WM_LBUTTONDBLCLK, ui::WM_RBUTTONUP}) {
        ASSERT_TRUE(Click(mouse));
    }
    ASSERT_TRUE(Click(ui::WM_RBUTTONDOWN));  // shown, then dismissed
    // With no answer queued, the menu returns nothing, so only this quit request ends the loop.
    // The checks after it show that exactly one menu was shown and that the icon remains.
    shell_.RequestQuit(15);
    EXPECT_EQ(shell_.RunMessageLoop(), 0);
    EXPECT_EQ(tray::testing::MenusShown().size(), 1u);
    EXPECT_EQ(tray::testing::Icons().size(), 1u);
}

TEST_F(ServerShellTest, RestartedShellGetsTheIconAgain) {
    tray::testing::Reset();  // the shell has gone and come back without icons
    ASSERT_NE(shell_.TaskbarCreatedMessage(), 0u);
    // The TaskbarCreated message is posted before the quit request and is expected to make the
    // shell add its icon again, with the ready tip.
    ASSERT_TRUE(ui::PostMessage(shell_.MainWindow(), shell_.TaskbarCreatedMessage()));
    shell_.RequestQuit(15);
    EXPECT_EQ(shell_.RunMessageLoop(), 0);
    ASSERT_EQ(tray::testing::Icons().size(), 1u);
    EXPECT_EQ(tray::testing::Icons()[0].tip, "Kvd Server Ready");
}

TEST_F(ServerShellTest, DestroyedWindowEndsTheLoop) {
    // WM_CLOSE destroys the main window, and the loop then ends with 0 without a quit request.
    ASSERT_TRUE(ui::PostMessage(shell_.MainWindow(), ui::WM_CLOSE));
    EXPECT_EQ(shell_.RunMessageLoop(), 0);
    EXPECT_FALSE(ui::IsWindow(shell_.MainWindow()));
}

}  // namespace
