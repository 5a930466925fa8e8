// The capture server's tray icon on a desktop, on a private Xvfb with a
// system tray manager of the test's own: orvandel docks, shows its ready
// icon, opens its menu at the pointer on a right click and quits on "退出";
// Esc or a click elsewhere closes the menu and the server runs on; its tip
// shows while the pointer rests; a manager that ends and comes back gets the
// icon again; without a manager the server serves and docks once one
// appears. The tray states are driven on the server's shell in this process.
//
// Screenshots (PNG) are kept in $KVD_TEST_OUTPUT/capserver_tray_x11.
// gtest first: Xlib's macros (None, Bool) would trip its headers.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "capserver/server_icons.h"
#include "capserver/server_shell.h"
#include "platform/tray/argb_picture.h"
#include "platform/tray/menu_layout.h"
#include "platform/tray/tooltip_picture.h"
#include "tests/capserver/orvandel_process.h"
#include "tests/capserver/screen_watch.h"
#include "tests/capserver/test_tray_manager.h"
#include "tests/support/child_process.h"
#include "tests/support/private_x_server.h"
#include "tests/support/temp_dir.h"

namespace {

using capserver::ServerShell;
using capserver_test::OrvandelClient;
using capserver_test::OrvandelProcess;
using capserver_test::Pixels;
using capserver_test::ScreenWatch;
using capserver_test::TestTrayManager;
using capserver_test::XWindowId;
namespace ui = platform::ui;
namespace tray = platform::tray;

constexpr const char* kOutput = "capserver_tray_x11";
constexpr const char* kMenuType = "_NET_WM_WINDOW_TYPE_POPUP_MENU";
constexpr const char* kTooltipType = "_NET_WM_WINDOW_TYPE_TOOLTIP";

// One private display per test process. This process's ui and tray connect
// to it at their first use and keep it until the process ends, so it is
// made before them and goes after them.
const std::string& DisplayName() {
    static testsupport::PrivateXServer server(1024, 768);
    static const bool chosen = [] {
        setenv("DISPLAY", server.DisplayName().c_str(), 1);
        unsetenv("KVD_UI");
        return true;
    }();
    (void)chosen;
    return server.DisplayName();
}

Pixels OnPanel(const tray::ArgbPicture& picture) {
    Pixels pixels{picture.width, picture.height, {}};
    for (std::uint32_t pixel : picture.pixels) pixels.values.push_back(tray::Over(pixel, TestTrayManager::kPanelColour));
    return pixels;
}

Pixels WithAlpha(const tray::ArgbPicture& picture) { return Pixels{picture.width, picture.height, picture.pixels}; }

Pixels FromBitmap(const ui::Bitmap& bitmap) {
    Pixels pixels{bitmap.Width(), bitmap.Height(), {}};
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            const ui::Color c = bitmap.PixelAt(x, y);
            pixels.values.push_back(std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b);
        }
    }
    return pixels;
}

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

class OrvandelTrayTest : public ::testing::Test {
protected:
    OrvandelTrayTest() : watch_(DisplayName()) {}

    OrvandelProcess::Environment Environment() const {
        return {{"DISPLAY", DisplayName()},
                {"KVD_UI", std::nullopt},
                {"KVD_MEDIA_TEST_DEVICES", "sine"},
                {"KVD_COM_REGISTRY", registry_.path().string()}};
    }

    // The ready icon as the manager shows it in its first slot.
    ::testing::AssertionResult ShowsReadyIcon(const TestTrayManager& manager) {
        const ui::Rect slot = manager.Slot(0);
        const tray::IconGroup group = capserver::ServerIconGroup(ServerShell::kReadyIcon);
        const Pixels want = OnPanel(tray::IconPicture(&group, slot.Width(), slot.Height()));
        if (watch_.WaitUntil([&] { return watch_.ReadScreen(slot) == want; })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the slot does not show the ready icon; screen kept as "
                                             << watch_.SaveScreenshot(kOutput, "no_ready_icon");
    }

    // A right click on the icon; the menu's window once it shows its one
    // item, none highlighted (drawn after the menu has taken the grabs).
    std::optional<XWindowId> OpenMenu(ui::Point at) {
        watch_.MovePointer(at);
        watch_.Click(3);
        const Pixels drawn = FromBitmap(menu_.Draw(-1));
        std::optional<XWindowId> menu;
        const bool shown = watch_.WaitUntil([&] {
            const std::vector<XWindowId> menus = watch_.MappedWindowsOfType(kMenuType);
            if (menus.size() == 1 && watch_.ReadWindow(menus[0]) == drawn) menu = menus[0];
            return menu.has_value();
        });
        return shown ? menu : std::nullopt;
    }

    bool NoMenu() {
        return watch_.WaitUntil([&] { return watch_.MappedWindowsOfType(kMenuType).empty(); });
    }

    testsupport::TempDir registry_;
    ScreenWatch watch_;
    const tray::MenuLayout menu_{{{ServerShell::IDM_TRAY_EXIT, ServerShell::kExitText}}};
};

TEST_F(OrvandelTrayTest, DocksShowsItsMenuAtThePointerAndQuitsOnItsItem) {
    TestTrayManager manager(DisplayName(), {});
    OrvandelProcess server(Environment());
    ASSERT_TRUE(manager.WaitForIcons(1)) << ::testing::PrintToString(server.Output());
    EXPECT_EQ(watch_.WindowName(manager.Icons()[0]), ServerShell::kReadyTip);
    ASSERT_TRUE(ShowsReadyIcon(manager));
    watch_.SaveScreenshot(kOutput, "ready_icon");

    const ui::Point at = manager.SlotCentre(0);
    const std::optional<XWindowId> menu = OpenMenu(at);
    ASSERT_TRUE(menu) << ::testing::PrintToString(server.Output());
    const ui::Rect place = watch_.WindowRect(*menu);
    EXPECT_EQ((ui::Point{place.left, place.top}), at);
    watch_.SaveScreenshot(kOutput, "menu");

    const ui::Rect row = menu_.Row(0).Offset(place.left, place.top);
    watch_.MovePointer({row.left + row.Width() / 2, row.top + row.Height() / 2});
    EXPECT_TRUE(watch_.WaitUntil([&] { return watch_.ReadWindow(*menu) == FromBitmap(menu_.Draw(0)); }));
    watch_.SaveScreenshot(kOutput, "menu_item");
    watch_.Click(1);
    EXPECT_EQ(server.WaitForExit(20000), 0);
    EXPECT_TRUE(Contains(testsupport::LogMessages(server.LogPath()), "退出 chosen in the tray menu: quitting"));
    EXPECT_TRUE(manager.WaitForIcons(0));
}

TEST_F(OrvandelTrayTest, EscOrAClickElsewhereClosesTheMenuAndTheServerRunsOn) {
    TestTrayManager manager(DisplayName(), {});
    OrvandelProcess server(Environment());
    ASSERT_TRUE(manager.WaitForIcons(1)) << ::testing::PrintToString(server.Output());
    const std::function<void()> dismissals[] = {[&] { watch_.PressKey("Escape"); },
                                                [&] {
                                                    watch_.MovePointer({700, 500});
                                                    watch_.Click(1);
                                                }};
    for (const auto& dismiss : dismissals) {
        ASSERT_TRUE(OpenMenu(manager.SlotCentre(0))) << ::testing::PrintToString(server.Output());
        dismiss();
        EXPECT_TRUE(NoMenu());
    }
    OrvandelClient client(server);
    EXPECT_TRUE(client.Register());
    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitForExit(20000), 0);
    const std::vector<std::string> log = testsupport::LogMessages(server.LogPath());
    EXPECT_TRUE(Contains(log, "signal 15: quitting"));
    EXPECT_FALSE(Contains(log, "tray menu"));
}

TEST_F(OrvandelTrayTest, TheTipShowsWhileThePointerRestsOnTheIcon) {
    TestTrayManager manager(DisplayName(), {});
    OrvandelProcess server(Environment());
    ASSERT_TRUE(manager.WaitForIcons(1)) << ::testing::PrintToString(server.Output());
    watch_.MovePointer(manager.SlotCentre(0));
    const Pixels tip = FromBitmap(tray::TooltipPicture(ServerShell::kReadyTip));
    EXPECT_TRUE(watch_.WaitUntil([&] {
        const std::vector<XWindowId> shown = watch_.MappedWindowsOfType(kTooltipType);
        return shown.size() == 1 && watch_.WindowName(shown[0]) == ServerShell::kReadyTip &&
               watch_.ReadWindow(shown[0]) == tip;
    }));
    watch_.SaveScreenshot(kOutput, "tip");
    watch_.MovePointer({700, 500});
    EXPECT_TRUE(watch_.WaitUntil([&] { return watch_.MappedWindowsOfType(kTooltipType).empty(); }));
}

TEST_F(OrvandelTrayTest, AManagerThatEndsAndStartsAgainGetsTheIconBack) {
    std::optional<TestTrayManager> manager(std::in_place, DisplayName(), TestTrayManager::Options{});
    OrvandelProcess server(Environment());
    ASSERT_TRUE(manager->WaitForIcons(1)) << ::testing::PrintToString(server.Output());
    manager.reset();
    ASSERT_TRUE(server.WaitForOutput("tray: the system tray went away"));
    manager.emplace(DisplayName(), TestTrayManager::Options{});
    ASSERT_TRUE(manager->WaitForIcons(1)) << ::testing::PrintToString(server.Output());
    EXPECT_TRUE(ShowsReadyIcon(*manager));
    watch_.SaveScreenshot(kOutput, "icon_back");
    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitForExit(20000), 0);
}

TEST_F(OrvandelTrayTest, WithoutAManagerTheServerServesAndDocksWhenOneStarts) {
    OrvandelProcess server(Environment());
    ASSERT_TRUE(server.WaitForOutput("tray: icon not added")) << ::testing::PrintToString(server.Output());
    OrvandelClient client(server);
    ASSERT_TRUE(client.Register());
    client.Send(0x05);
    common::FrameMessage message;
    ASSERT_EQ(client.Next(message), common::ProtocolReader::Status::Message);
    EXPECT_EQ(message.type, common::ServerMessage::ScreenFrame);

    TestTrayManager manager(DisplayName(), {});
    ASSERT_TRUE(manager.WaitForIcons(1)) << ::testing::PrintToString(server.Output());
    EXPECT_TRUE(ShowsReadyIcon(manager));
    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitForExit(20000), 0);
}

// The tray states on the shell in this process, with a manager that offers
// the visual with alpha (the docked window's own pixels are the icon with
// its alpha) and one that does not (the icon is drawn over the panel).
struct StateDisplay {
    bool argb;
    int iconSize;
};

class TrayStateTest : public ::testing::TestWithParam<StateDisplay> {};

TEST_P(TrayStateTest, EachStateShowsItsTipAndPicture) {
    const StateDisplay setting = GetParam();
    TestTrayManager manager(DisplayName(), {.iconSize = setting.iconSize, .offerArgbVisual = setting.argb});
    ScreenWatch watch(DisplayName());
    ServerShell shell;
    shell.RegisterMainWindowClass();
    ASSERT_TRUE(shell.CreateMainWindow());
    ASSERT_TRUE(shell.AddTrayIcon());
    ASSERT_TRUE(manager.WaitForIcons(1));
    const XWindowId icon = manager.Icons()[0];

    struct Row {
        int state;
        const char* tip;
        int icon;
    };
    for (const Row row : {Row{0, "正在录制", 130}, Row{1, "暂停", 131}, Row{2, "Kvd Server Ready", 107},
                          Row{3, "", 0}, Row{-1, "", 0}}) {
        SCOPED_TRACE(row.state);
        ASSERT_TRUE(shell.SetTrayIconState(row.state));
        const tray::ArgbPicture picture =
            tray::IconPicture(tray::LoadIconGroup(row.icon).get(), setting.iconSize, setting.iconSize);
        const bool drawn = std::any_of(picture.pixels.begin(), picture.pixels.end(),
                                       [](std::uint32_t pixel) { return pixel >> 24 == 0xFF; });
        EXPECT_EQ(drawn, row.icon != 0);
        const Pixels want = setting.argb ? WithAlpha(picture) : OnPanel(picture);
        EXPECT_TRUE(watch.WaitUntil([&] {
            const Pixels shown = setting.argb ? watch.ReadWindow(icon) : watch.ReadScreen(manager.Slot(0));
            return watch.WindowName(icon) == row.tip && shown == want;
        }));
        if (!setting.argb) watch.SaveScreenshot(kOutput, "state_" + std::to_string(row.state));
    }
    shell.RemoveTrayIcon();
    EXPECT_TRUE(manager.WaitForIcons(0));
}

INSTANTIATE_TEST_SUITE_P(Visuals, TrayStateTest,
                         ::testing::Values(StateDisplay{false, 24}, StateDisplay{true, 40}),
                         [](const auto& info) { return info.param.argb ? "WithAlpha" : "OverThePanel"; });

}  // namespace
