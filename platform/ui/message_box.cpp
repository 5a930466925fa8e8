#include "platform/ui/message_box.h"

#include "platform/ui/device_context.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/screen.h"
#include "platform/ui/window_manager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace platform::ui {
namespace {

std::mutex& InterceptorsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<MessageBoxInterceptor*>& Interceptors() {
    static std::vector<MessageBoxInterceptor*> interceptors;
    return interceptors;
}

struct ButtonSpec {
    int id;
    const char* label;
};

std::vector<ButtonSpec> ButtonsFor(std::uint32_t flags) {
    switch (flags & 0x0F) {
    case MB_OKCANCEL: return {{IDOK, "确定"}, {IDCANCEL, "取消"}};
    case MB_YESNOCANCEL: return {{IDYES, "是"}, {IDNO, "否"}, {IDCANCEL, "取消"}};
    case MB_YESNO: return {{IDYES, "是"}, {IDNO, "否"}};
    default: return {{IDOK, "确定"}};
    }
}

// What Esc (or closing the box) answers: Cancel when there is one, the
// only button of an OK box, and No for a Yes/No box.
int EscapeButton(std::uint32_t flags) {
    const std::vector<ButtonSpec> buttons = ButtonsFor(flags);
    for (const ButtonSpec& b : buttons) {
        if (b.id == IDCANCEL) return IDCANCEL;
    }
    return buttons.back().id;
}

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
constexpr Color kFace = Rgb(240, 240, 240);

// The box on a display: a window of its own, run modally on the calling thread.
int ShowOnDisplay(Window owner, std::string_view text, std::string_view caption, std::uint32_t flags) {
    static const std::string className = [] {
        const std::string name = "KvdMessageBox";
        RegisterWindowClass(WindowClass{name, 0, {}, kFace, Cursor::Arrow});
        return name;
    }();
    const std::vector<std::string> lines = Lines(text);
    const std::vector<ButtonSpec> buttons = ButtonsFor(flags);
    int textWidth = 0;
    int lineHeight = DeviceContext::MeasureText("M").height;
    for (const std::string& line : lines) textWidth = std::max(textWidth, DeviceContext::MeasureText(line).width);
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
    WindowProc proc = [&](Window w, std::uint32_t message, WParam wParam, LParam lParam) -> LResult {
        switch (message) {
        case WM_PAINT: {
            PaintScope paint(w);
            DeviceContext& dc = paint.Dc();
            dc.FillRect(Rect{0, 0, width, height}, kFace);
            const TextStyle style{kBlack, kFace, false};
            for (std::size_t i = 0; i < lines.size(); ++i) {
                dc.DrawText(Point{kMargin, kMargin + static_cast<int>(i) * lineHeight}, lines[i], style);
            }
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                const Rect r = buttonRect(i);
                const Color edge = buttons[i].id == defaultButton ? Rgb(0, 120, 215) : Rgb(173, 173, 173);
                dc.FillRect(r, edge);
                dc.FillRect(Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, Rgb(225, 225, 225));
                const Size label = DeviceContext::MeasureText(buttons[i].label);
                dc.DrawText(Point{r.left + (r.Width() - label.width) / 2, r.top + (r.Height() - label.height) / 2},
                            buttons[i].label, style);
            }
            return 0;
        }
        case WM_LBUTTONUP:
            if (const int id = buttonAt(GetXLParam(lParam), GetYLParam(lParam))) answer = id;
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN || wParam == VK_SPACE) answer = defaultButton;
            if (wParam == VK_ESCAPE) answer = EscapeButton(flags);
            return 0;
        case WM_CLOSE:
            answer = EscapeButton(flags);
            return 0;
        default:
            return DefWindowProc(w, message, wParam, lParam);
        }
    };
    const Window box = CreateWindow(WindowParams{className, std::string(caption), WS_OVERLAPPEDWINDOW, place,
                                                 owner, std::move(proc)});
    if (box == Window::None) return 0;
    ShowWindow(box, SW_SHOW);
    Message message;
    while (answer == 0) {
        if (!GetMessage(message)) {
            // Leave the quit request for the caller's own loop.
            PostQuitMessage(static_cast<int>(message.wParam));
            answer = EscapeButton(flags);
            break;
        }
        DispatchMessage(message);
    }
    DestroyWindow(box);
    return answer;
}

}  // namespace

int DefaultMessageBoxButton(std::uint32_t flags) {
    const std::vector<ButtonSpec> buttons = ButtonsFor(flags);
    const std::size_t index = (flags >> 8) & 0x0F;
    return buttons[index < buttons.size() ? index : 0].id;
}

int MessageBox(Window owner, std::string_view text, std::string_view caption, std::uint32_t flags) {
    const MessageBoxCall call{owner, std::string(text), std::string(caption), flags};
    {
        std::unique_lock lock(InterceptorsMutex());
        if (!Interceptors().empty()) {
            MessageBoxInterceptor* interceptor = Interceptors().back();
            lock.unlock();
            return interceptor->Take(call);
        }
    }
    if (ActiveBackend() == Backend::Headless) {
        std::fprintf(stderr, "%s: %s\n", call.caption.c_str(), call.text.c_str());
        return DefaultMessageBoxButton(flags);
    }
    return ShowOnDisplay(owner, text, caption, flags);
}

MessageBoxInterceptor::MessageBoxInterceptor(Answer answer) : answer_(std::move(answer)) {
    std::lock_guard lock(InterceptorsMutex());
    Interceptors().push_back(this);
}

MessageBoxInterceptor::~MessageBoxInterceptor() {
    std::lock_guard lock(InterceptorsMutex());
    std::erase(Interceptors(), this);
}

std::vector<MessageBoxCall> MessageBoxInterceptor::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

int MessageBoxInterceptor::Take(const MessageBoxCall& call) {
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
    }
    return answer_ ? answer_(call) : DefaultMessageBoxButton(call.flags);
}

}  // namespace platform::ui
