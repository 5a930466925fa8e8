// The one-line edit box: typed characters go to the end of its text,
// Backspace takes the last one off (EN_CHANGE to the parent after each);
// with ES_READONLY it only shows its text. A text wider than the box shows
// its end, where typing goes.
#include <algorithm>

#include "platform/base/text.h"
#include "platform/ui/control_classes.h"
#include "platform/ui/control_look.h"
#include "platform/ui/controls.h"

namespace platform::ui {
namespace {

constexpr int kPadding = 4;

// Takes the last character (all of its UTF-8 bytes) off the text.
void DropLastCharacter(std::string& text) {
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((byte & 0xC0) != 0x80) break;
    }
}

class EditBox {
public:
    EditBox(Window, const WindowParams& params) : text_(params.title), readOnly_((params.style & ES_READONLY) != 0) {}

    LResult Handle(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
        if (HandleTextMessage(window, text_, message, lParam)) return 0;
        switch (message) {
        case WM_PAINT:
            Paint(window);
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(window);
            return 0;
        case WM_CHAR:
            if (readOnly_ || wParam < 0x20 || wParam == 0x7F || wParam > 0x10FFFF) return 0;
            text_ += Utf32ToUtf8(std::u32string(1, static_cast<char32_t>(wParam)));
            Changed(window);
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_BACK) {
                if (!readOnly_ && !text_.empty()) {
                    DropLastCharacter(text_);
                    Changed(window);
                }
                return 0;
            }
            return ForwardKey(window, message, wParam, lParam);
        default:
            return DefControlProc(window, message, wParam, lParam);
        }
    }

private:
    void Changed(Window window) {
        InvalidateRect(window);
        NotifyParent(window, EN_CHANGE);
    }

    void Paint(Window window) {
        PaintScope paint(window);
        DeviceContext& dc = paint.Dc();
        const Rect box = GetClientRect(window);
        const bool focused = GetFocus() == window;
        const Color field = readOnly_ || !IsWindowEnabled(window) ? look::kFace : look::kField;
        look::FramedBox(dc, box, focused ? look::kAccent : look::kEdge, field);
        const int room = box.Width() - 2 * kPadding;
        const int width = DeviceContext::MeasureText(text_).width;
        const int left = kPadding + std::min(0, room - width);
        look::TextLine(dc, box, left, text_, IsWindowEnabled(window) ? look::kText : look::kGreyText, field);
        // Keep the padding clear of text pushed out to the left.
        dc.FillRect(Rect{1, 1, kPadding, box.bottom - 1}, field);
        if (focused && !readOnly_) {
            const int caret = std::min(left + width, box.right - kPadding);
            dc.DrawLine(Point{caret, 4}, Point{caret, box.bottom - 4}, look::kText);
        }
    }

    std::string text_;
    bool readOnly_;
};

}  // namespace

WindowClass EditClass() { return WindowClass{kEditClass, 0, ControlProc<EditBox>(), look::kField, Cursor::Arrow}; }

}  // namespace platform::ui
