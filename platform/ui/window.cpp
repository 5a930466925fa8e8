/*
 * Implements the calls declared in window.h by forwarding each one to the process-wide
 * WindowManager, which holds every window, class and queue. The forwarders add no checks of their
 * own, so every thread and handle rule is the manager's. DefWindowProc is the only call with logic
 * of its own: it handles painting and closing.
 */
#include "platform/ui/window.h"

#include "platform/ui/device_context.h"
#include "platform/ui/window_manager.h"

namespace platform::ui {
namespace {
// The manager is created and its back end chosen on the first call from any of these functions.
WindowManager& Core() { return WindowManager::Instance(); }
}  // namespace

std::uint32_t RegisterWindowClass(const WindowClass& windowClass) { return Core().RegisterClass(windowClass); }
std::uint32_t UnregisterWindowClass(std::string_view name) { return Core().UnregisterClass(name); }
bool SetClassBackground(Window window, std::optional<Color> background) {
    return Core().SetClassBackground(window, background);
}

Window CreateWindow(const WindowParams& params) { return Core().Create(params); }
bool DestroyWindow(Window window) { return Core().Destroy(window); }
bool IsWindow(Window window) { return Core().Exists(window); }
bool IsWindowVisible(Window window) { return Core().IsVisible(window); }
Window GetParent(Window window) { return Core().Parent(window); }
std::uint32_t GetWindowThreadId(Window window) { return Core().ThreadOf(window); }
bool ShowWindow(Window window, int command) { return Core().Show(window, command); }
bool SetWindowPos(Window window, const Rect& rect, std::uint32_t flags) { return Core().SetPos(window, rect, flags); }
bool BringWindowToTop(Window window) { return Core().Raise(window); }
bool EmbedWindow(Window topLevel, std::uint64_t foreignParent) { return Core().Embed(topLevel, foreignParent); }
std::uint64_t EmbeddedParent(Window topLevel) { return Core().ForeignParent(topLevel); }
Rect GetClientRect(Window window) { return Core().ClientRect(window); }
Rect GetWindowRect(Window window) { return Core().WindowRect(window); }
bool InvalidateRect(Window window, std::optional<Rect> rect, bool erase) {
    return Core().Invalidate(window, rect, erase);
}
bool ValidateRect(Window window) { return Core().Validate(window); }
bool UpdateWindow(Window window) { return Core().Update(window); }
Window SetFocus(Window window) { return Core().SetFocus(window); }
Window GetFocus() { return Core().Focus(); }
void SetCursor(Cursor cursor) { Core().SetCursor(cursor); }
bool SetWindowUserData(Window window, void* data) { return Core().SetUserData(window, data); }
void* GetWindowUserData(Window window) { return Core().UserData(window); }

LResult DefWindowProc(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    // The scope's lifetime is the whole handling: beginning and ending painting erases as asked
    // and validates, so a window that draws nothing stops being invalid.
    case WM_PAINT: {
        // Begin and end painting: erases with the class background as asked.
        PaintScope paint(window);
        return 0;
    }
    case WM_CLOSE:
        // Closing destroys at once through the manager, with the same effect as DestroyWindow.
        Core().Destroy(window);
        return 0;
    default:
        return 0;
    }
}

LResult SendMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
    // The procedure runs only on the owner thread; from any other thread the result is 0.
    return Core().Send(window, message, wParam, lParam);
}

}  // namespace platform::ui
