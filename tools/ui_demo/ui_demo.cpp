// Opens a window and draws into it with the ui stand-in: a picture of four
// coloured quadrants, stretched from a bottom-up bitmap, and a caption.
// Prints "ready <width> <height>" once the first paint is on the screen,
// then "click x y", "dblclick x y" and "key <code>" for input; Esc or
// closing the window ends it.
//
//   ui_demo               a framed 320 x 240 window at (40, 30)
//   ui_demo --fullscreen  a frameless green pop-up covering the screen
//   ui_demo --embed XID   a frameless 320 x 240 window at (40, 30) in the
//                         X window XID of another client; "key 27" on
//                         standard input ends it as Esc would
//   ui_demo --open FOLDER the file dialog for opening a WMV file, in the
//                         folder; prints "file <path>" or "cancelled"
#include "platform/ui/device_context.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ui = platform::ui;

namespace {

// 64 x 64, stored bottom-up: red, green on top; blue, white below.
std::vector<std::uint8_t> QuadrantPicture(int& stride) {
    constexpr int kSize = 64;
    stride = ui::StrideFor24Bit(kSize);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stride) * kSize);
    for (int y = 0; y < kSize; ++y) {
        std::uint8_t* row = bytes.data() + static_cast<std::size_t>(kSize - 1 - y) * stride;
        for (int x = 0; x < kSize; ++x) {
            const bool top = y < kSize / 2;
            const bool left = x < kSize / 2;
            const ui::Color c = top ? (left ? ui::Rgb(255, 0, 0) : ui::Rgb(0, 255, 0))
                                    : (left ? ui::Rgb(0, 0, 255) : ui::kWhite);
            row[x * 3] = c.b;
            row[x * 3 + 1] = c.g;
            row[x * 3 + 2] = c.r;
        }
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--open") == 0) {
        const std::optional<std::string> path = ui::GetFileName(
            ui::FileDialogRequest{.defaultExtension = "wmv", .filter = "WMV file(*.wmv)|*.wmv||", .folder = argv[2]});
        std::printf("%s\n", path ? ("file " + *path).c_str() : "cancelled");
        return 0;
    }
    const bool fullScreen = argc > 1 && std::strcmp(argv[1], "--fullscreen") == 0;
    const std::uint64_t foreignParent = argc > 2 && std::strcmp(argv[1], "--embed") == 0
                                            ? std::strtoull(argv[2], nullptr, 0)
                                            : 0;
    int stride = 0;
    const std::vector<std::uint8_t> picture = QuadrantPicture(stride);
    bool announced = false;

    ui::RegisterWindowClass(ui::WindowClass{
        .name = "KvdUiDemo", .style = ui::CS_DBLCLKS, .background = ui::kBlack, .cursor = ui::Cursor::Arrow});
    auto proc = [&](ui::Window w, std::uint32_t message, ui::WParam wParam, ui::LParam lParam) -> ui::LResult {
        switch (message) {
        case ui::WM_PAINT: {
            {
                ui::PaintScope paint(w);
                const ui::Rect client = ui::GetClientRect(w);
                if (fullScreen) {
                    paint.Dc().FillRect(client, ui::Rgb(0, 255, 0));
                } else {
                    paint.Dc().StretchBlit(client, ui::PictureView{picture.data(), 64, 64, stride, false});
                    paint.Dc().DrawText({4, 4}, "正在缓冲...");
                }
            }
            if (!announced) {
                ui::Flush();
                const ui::Rect client = ui::GetClientRect(w);
                std::printf("ready %d %d\n", client.Width(), client.Height());
                std::fflush(stdout);
                announced = true;
            }
            return 0;
        }
        case ui::WM_LBUTTONDOWN:
        case ui::WM_LBUTTONDBLCLK:
            std::printf("%s %d %d\n", message == ui::WM_LBUTTONDOWN ? "click" : "dblclick", ui::GetXLParam(lParam),
                        ui::GetYLParam(lParam));
            std::fflush(stdout);
            return 0;
        case ui::WM_KEYDOWN:
            std::printf("key %d\n", static_cast<int>(wParam));
            std::fflush(stdout);
            if (wParam == ui::VK_ESCAPE) ui::DestroyWindow(w);
            return 0;
        case ui::WM_DESTROY:
            ui::PostQuitMessage(0);
            return 0;
        default:
            return ui::DefWindowProc(w, message, wParam, lParam);
        }
    };
    const ui::Size screen = ui::GetScreenSize();
    const ui::Window window = ui::CreateWindow(ui::WindowParams{
        .className = "KvdUiDemo",
        .title = "kvd ui demo",
        .style = (fullScreen || foreignParent != 0 ? ui::WS_POPUP : ui::WS_OVERLAPPEDWINDOW) |
                 (foreignParent != 0 ? 0u : ui::WS_VISIBLE),
        .rect = fullScreen ? ui::Rect{0, 0, screen.width, screen.height} : ui::Rect::FromSize(40, 30, 320, 240),
        .proc = proc});
    if (window == ui::Window::None) {
        std::fprintf(stderr, "ui_demo: cannot create the window\n");
        return 1;
    }
    if (foreignParent != 0) {
        // Embedded before it is first shown, so no window manager frames it.
        if (!ui::EmbedWindow(window, foreignParent)) {
            std::fprintf(stderr, "ui_demo: cannot embed the window\n");
            return 1;
        }
        ui::ShowWindow(window, ui::SW_SHOWNOACTIVATE);
        // The window may lose its X window with the foreign parent, and with
        // it keyboard input: a line on standard input stands in for Esc.
        const ui::ThreadId mainThread = ui::GetCurrentThreadId();
        std::thread([window, mainThread] {
            char line[64];
            if (std::fgets(line, sizeof line, stdin) != nullptr) {
                ui::PostMessage(window, ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);
            } else {
                ui::PostThreadMessage(mainThread, ui::WM_QUIT, 0, 0);
            }
        }).detach();
    }
    ui::Message message;
    while (ui::GetMessage(message)) ui::DispatchMessage(message);
    ui::UnregisterWindowClass("KvdUiDemo");
    return static_cast<int>(message.wParam);
}
