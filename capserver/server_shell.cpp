/*
 * Runs the server's hidden window, its tray icon and the message loop that keeps the process
 * running. The constructor registers the icons, and the tray calls use window_, so the window must
 * be created before the icon is added or changed. The destructor removes the icon, destroys the
 * window and unregisters the class. A quit comes from the tray menu's exit item, from a signal
 * posted through RequestQuit, or from the window being destroyed while the loop runs; each of
 * these posts a quit message that ends RunMessageLoop.
 */
#include "capserver/server_shell.h"

#include "capserver/server_icons.h"
#include "common/log_file.h"
#include "platform/tray/tray_icon.h"
#include "platform/ui/device_context.h"
#include "platform/ui/message_queue.h"

namespace capserver {

namespace ui = platform::ui;
namespace tray = platform::tray;

namespace {

struct TrayIconState {
    const char* tip;
    int icon;
};

// State 0 is recording, 1 is paused and 2 is ready; any other number gives an empty tip and icon
// 0.
TrayIconState StateOf(int state) {
    switch (state) {
    case 0: return {ServerShell::kRecordingTip, ServerShell::kRecordingIcon};
    case 1: return {ServerShell::kPausedTip, ServerShell::kPausedIcon};
    case 2: return {ServerShell::kReadyTip, ServerShell::kReadyIcon};
    default: return {"", 0};
    }
}

}  // namespace

ServerShell::ServerShell() : taskbarCreated_(ui::RegisterWindowMessage(kTaskbarCreated)) {
    // The icons the class and the tray load by number.
    RegisterServerIcons();
}

ServerShell::~ServerShell() {
    // This is set first so that the WM_DESTROY caused by DestroyWindow below does not post a quit
    // message.
    closing_ = true;
    if (iconAdded_) tray::DeleteTrayIcon(window_, kTrayIconId);
    if (ui::IsWindow(window_)) ui::DestroyWindow(window_);
    if (classRegistered_) ui::UnregisterWindowClass(kClassName);
}

void ServerShell::RegisterMainWindowClass() {
    ui::WindowClass windowClass{
        .name = kClassName,
        .style = ui::CS_HREDRAW | ui::CS_VREDRAW,
        .proc = [this](ui::Window window, uint32_t message, ui::WParam wParam, ui::LParam lParam) {
            return WndProc(window, message, wParam, lParam);
        },
        .background = ui::kWhite,
        .cursor = ui::Cursor::Arrow,
    };
    // Registration counts as done only when the call returns 0, and only then does the destructor
    // unregister the class.
    classRegistered_ = ui::RegisterWindowClass(windowClass) == 0;
}

bool ServerShell::CreateMainWindow() {
    // The window is never shown; it receives the tray's messages.
    window_ = ui::CreateWindow({.className = kClassName,
                               .title = kTitle,
                               .style = ui::WS_OVERLAPPEDWINDOW,
                               .rect = ui::Rect::FromSize(0, 0, 1, 1)});
    if (window_ == ui::Window::None) return false;
    ui::ShowWindow(window_, ui::SW_HIDE);
    ui::UpdateWindow(window_);
    return true;
}

bool ServerShell::AddTrayIcon() {
    const bool added = tray::AddTrayIcon({.window = window_,
                                          .id = kTrayIconId,
                                          .callbackMessage = WM_TRAY_CALLBACK,
                                          .tip = kReadyTip,
                                          .icon = kReadyIcon});
    // Once the icon has been added, a later failed add leaves the flag true, so the destructor
    // still deletes the icon.
    iconAdded_ = iconAdded_ || added;
    return added;
}

bool ServerShell::SetTrayIconState(int state) {
    const TrayIconState shown = StateOf(state);
    return tray::ModifyTrayIcon({.window = window_,
                                 .id = kTrayIconId,
                                 .callbackMessage = WM_TRAY_CALLBACK,
                                 .tip = shown.tip,
                                 .icon = shown.icon});
}

void ServerShell::RemoveTrayIcon() {
    ui::BringWindowToTop(window_);
    tray::DeleteTrayIcon(window_, kTrayIconId);
    iconAdded_ = false;
}

int ServerShell::RunMessageLoop() {
    ui::Message message;
    while (ui::GetMessage(message)) ui::DispatchMessage(message);
    return static_cast<int>(message.wParam);
}

void ServerShell::RequestQuit(int signal) {
    // The signal number travels in wParam; WndProc logs it and posts the quit on the window's own
    // thread.
    ui::PostMessage(window_, WM_QUIT_REQUEST, static_cast<ui::WParam>(signal), 0);
}

ui::LResult ServerShell::WndProc(ui::Window window, uint32_t message, ui::WParam wParam, ui::LParam lParam) {
    // taskbarCreated_ is 0 when registering the message failed, and a message number of 0 is never
    // taken for it.
    if (message == taskbarCreated_ && taskbarCreated_ != 0) {
        // The shell has lost the icon; the message then takes the default path.
        iconAdded_ = false;
        // The flag is cleared first so that only the result of this re-add decides whether the
        // destructor deletes the icon.
        AddTrayIcon();
    }
    switch (message) {
    case ui::WM_COMMAND:
        if (ui::LoWord(static_cast<ui::LParam>(wParam)) == IDM_TRAY_EXIT) {
            common::LogFile::Instance()->Write("%s chosen in the tray menu: quitting", kExitText);
            ui::PostQuitMessage(0);
        }
        return 0;
    case WM_QUIT_REQUEST:
        common::LogFile::Instance()->Write("signal %d: quitting", static_cast<int>(wParam));
        ui::PostQuitMessage(0);
        return 0;
    case ui::WM_PAINT: {
        ui::PaintScope paint(window);
        return 0;
    }
    case ui::WM_DESTROY:
        // The shell's own tear-down destroys the window after the loop; only
        // a window destroyed while the loop runs ends it.
        if (!closing_) ui::PostQuitMessage(0);
        return 0;
    case WM_TRAY_CALLBACK:
        // lParam carries the mouse message that happened on the icon. Only a right press opens the
        // menu, whose single exit item is handled under WM_COMMAND above.
        if (static_cast<uint32_t>(lParam) == ui::WM_RBUTTONDOWN) {
            ui::BringWindowToTop(window);
            tray::TrackPopupMenu({{IDM_TRAY_EXIT, kExitText}}, tray::GetCursorPos(), window);
        }
        return 0;
    default:
        return ui::DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace capserver
