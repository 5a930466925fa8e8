/*
 * Shows a modal message box. A living interceptor answers first; headless, the box prints to
 * stderr and returns the default button; otherwise ShowOnDisplay builds a window centred on the
 * screen, sized to the text lines and the buttons. Its procedure is a lambda that captures the
 * function's locals by reference and sets answer from clicks, keys or closing. A nested message
 * loop on the calling thread runs until answer is nonzero, then destroys the window before those
 * locals end.
 */
#include "platform/ui/message_box.h"

#include "platform/ui/control_look.h"
#include "platform/ui/device_context.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/screen.h"
#include "platform/ui/window_manager.h"

#include <algorithm>
#include <optional>
#include <cstdio>
#include <vector>

namespace platform::ui {
namespace {

// Splits on '\n' and drops a trailing '\r'. "a\nb\n" gives "a", "b", "", and empty text gives one
// empty line, because the loop also runs at start == size.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string line(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

constexpr int kMargin = 16;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 10;

// The box on a display: a window of its own, run modally on the calling thread.
int ShowOnDisplay(Window owner, std::string_view text, std::string_view caption, std::uint32_t flags) {
    // The static initialiser registers the class once per process, even when first calls come from
    // several threads at once.
    static const std::string className = [] {
        const std::string name = "KvdMessageBox";
        RegisterWindowClass(WindowClass{name, 0, {}, look::kFace, Cursor::Arrow});
        return name;
    }();
    const std::vector<std::string> lines = Lines(text);
    const std::vector<MessageBoxButton> buttons = MessageBoxButtons(flags);
    int textWidth = 0;
    int lineHeight = DeviceContext::MeasureText("M").height;
    for (const std::string& line : lines) textWidth = std::max(textWidth, DeviceContext::MeasureText(line).width);
    // Buttons are laid out in one row without a trailing gap: two buttons take 2*90-10 = 170.
    const int buttonsWidth = static_cast<int>(buttons.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    const int width = std::max(textWidth, buttonsWidth) + 2 * kMargin;
    const int textHeight = static_cast<int>(lines.size()) * lineHeight;
    const int height = kMargin + textHeight + kMargin + kButtonHeight + kMargin;
    const Size screen = GetScreenSize();
    const Rect place = Rect::FromSize((screen.width - width) / 2, (screen.height - height) / 2, width, height);
    const int buttonsTop = height - kMargin - kButtonHeight;
    const int buttonsLeft = (width - buttonsWidth) / 2;

    int answer = 0;
    const int defaultButton = DefaultMessageBoxButton(flags);
    auto buttonRect = [&](std::size_t i) {
        return Rect::FromSize(buttonsLeft + static_cast<int>(i) * (kButtonWidth + kButtonGap), buttonsTop,
                              kButtonWidth, kButtonHeight);
    };
    auto buttonAt = [&](int x, int y) {
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (buttonRect(i).Contains(Point{x, y})) return buttons[i].id;
        }
        return 0;
    };
    // The captured references stay valid because the box is destroyed before ShowOnDisplay
    // returns.
    WindowProc proc = [&](Window w, std::uint32_t message, WParam wParam, LParam lParam) -> LResult {
        switch (message) {
        case WM_PAINT: {
            PaintScope paint(w);
            DeviceContext& dc = paint.Dc();
            dc.FillRect(Rect{0, 0, width, height}, look::kFace);
            const TextStyle style{look::kText, look::kFace, false};
            for (std::size_t i = 0; i < lines.size(); ++i) {
                dc.DrawText(Point{kMargin, kMargin + static_cast<int>(i) * lineHeight}, lines[i], style);
            }
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                const Rect r = buttonRect(i);
                look::FramedBox(dc, r, buttons[i].id == defaultButton ? look::kAccent : look::kEdge, look::kButtonFace);
                const Size label = DeviceContext::MeasureText(buttons[i].label);
                dc.DrawText(Point{r.left + (r.Width() - label.width) / 2, r.top + (r.Height() - label.height) / 2},
                            buttons[i].label, style);
            }
            return 0;
        }
        case WM_LBUTTONUP:
            // A button is pressed on release inside its rectangle; a release elsewhere leaves
            // answer at 0.
            if (const int id = buttonAt(GetXLParam(lParam), GetYLParam(lParam))) answer = id;
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN || wParam == VK_SPACE) answer = defaultButton;
            if (wParam == VK_ESCAPE) answer = EscapeMessageBoxButton(flags);
            return 0;
        // Closing answers like Esc, and the loop below then destroys the window.
        case WM_CLOSE:
            answer = EscapeMessageBoxButton(flags);
            return 0;
        default:
            return DefWindowProc(w, message, wParam, lParam);
        }
    };
    const Window box = CreateWindow(WindowParams{className, std::string(caption), WS_OVERLAPPEDWINDOW, place,
                                                 owner, std::move(proc)});
    // 0 tells the caller that no window could be made.
    if (box == Window::None) return 0;
    ShowWindow(box, SW_SHOW);
    Message message;
    while (answer == 0) {
        // At WM_QUIT, GetNestedMessage posts the quit again for the outer loop, and the box
        // answers like Esc.
        if (!GetNestedMessage(message)) {
            answer = EscapeMessageBoxButton(flags);
            break;
        }
        DispatchMessage(message);
    }
    DestroyWindow(box);
    return answer;
}

}  // namespace

int MessageBox(Window owner, std::string_view text, std::string_view caption, std::uint32_t flags) {
    const MessageBoxCall call{static_cast<std::uintptr_t>(owner), std::string(text), std::string(caption), flags};
    // The order is fixed: the interceptor, then the headless print, then the window.
    if (const std::optional<int> answer = InterceptMessageBox(call)) return *answer;
    if (ActiveBackend() == Backend::Headless) {
        std::fprintf(stderr, "%s: %s\n", call.caption.c_str(), call.text.c_str());
        return DefaultMessageBoxButton(flags);
    }
    return ShowOnDisplay(owner, text, caption, flags);
}

}  // namespace platform::ui
