/*
 * Makes the demonstration hosts' top-level window and runs its message loop. The window procedure
 * is a lambda that owns the caller's handlers, passes size and close on to them, and posts WM_QUIT
 * on destroy. RunHostLoop then returns that quit message's code and unregisters the class.
 */
#include "tools/host_window/host_window.h"

#include "platform/ui/message_queue.h"

namespace tools {

namespace ui = platform::ui;

namespace {

constexpr const char* kHostClass = "KvdPlayerHost";

}  // namespace

ui::Window CreateHostWindow(const std::string& title, HostWindowHandlers handlers) {
    ui::RegisterWindowClass(ui::WindowClass{.name = kHostClass, .background = ui::kBlack, .cursor = ui::Cursor::Arrow});
    auto proc = [handlers = std::move(handlers)](ui::Window window, std::uint32_t message, ui::WParam wParam,
                                                 ui::LParam lParam) -> ui::LResult {
        switch (message) {
        case ui::WM_SIZE:
            if (handlers.onSize) {
                // The low word of lParam is the new client width and the high word is the height.
                handlers.onSize(static_cast<int>(ui::LoWord(lParam)), static_cast<int>(ui::HiWord(lParam)));
            }
            return 0;
        case ui::WM_CLOSE:
            // The handler runs while the window still exists, before DestroyWindow destroys it.
            if (handlers.onClose) handlers.onClose();
            ui::DestroyWindow(window);
            return 0;
        case ui::WM_DESTROY:
            ui::PostQuitMessage(0);
            return 0;
        default:
            return ui::DefWindowProc(window, message, wParam, lParam);
        }
    };
    return ui::CreateWindow(ui::WindowParams{.className = kHostClass,
                                             .title = title,
                                             .style = ui::WS_OVERLAPPEDWINDOW | ui::WS_VISIBLE,
                                             .rect = ui::Rect::FromSize(40, 30, 320, 260),
                                             .proc = std::move(proc)});
}

int RunHostLoop() {
    ui::Message message;
    while (ui::GetMessage(message)) ui::DispatchMessage(message);
    ui::UnregisterWindowClass(kHostClass);
    // WM_QUIT's wParam, which is 0 from the PostQuitMessage above.
    return static_cast<int>(message.wParam);
}

}  // namespace tools
