// The push button: a click (the left button released over it, or Space)
// sends BN_CLICKED to its parent. BS_DEFPUSHBUTTON draws it as the
// dialog's default.
#include "platform/ui/control_classes.h"
#include "platform/ui/control_look.h"
#include "platform/ui/controls.h"

namespace platform::ui {
namespace {

// Lives as the window's user data from WM_CREATE to WM_NCDESTROY; `isDefault_` is read from the
// style once, at creation.
class Button {
public:
    Button(Window, const WindowParams& params)
        : text_(params.title), isDefault_((params.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {}

    // Text messages are taken first, so WM_SETTEXT and WM_GETTEXT never reach the switch below.
    LResult Handle(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
        if (HandleTextMessage(window, text_, message, lParam)) return 0;
        switch (message) {
        case WM_PAINT:
            Paint(window);
            return 0;
        case WM_LBUTTONDOWN:
            // `tracking_` marks a press that began on this button, so a release dragged in from
            // elsewhere does not click it.
            tracking_ = true;
            SetPressed(window, true);
            // Capture makes the release arrive here even when the pointer has left the button, in
            // the button's own coordinates.
            SetCapture(window);
            SetFocus(window);
            return 0;
        case WM_MOUSEMOVE:
            // Dragging out shows the button unpressed and dragging back shows it pressed;
            // SetPressed repaints only on a change.
            if (tracking_) SetPressed(window, Inside(window, lParam));
            return 0;
        case WM_LBUTTONUP:
            if (!tracking_) return 0;
            tracking_ = false;
            ReleaseCapture();
            SetPressed(window, false);
            // A release outside the client area cancels the click.
            if (Inside(window, lParam)) NotifyParent(window, BN_CLICKED);
            return 0;
        case WM_KEYDOWN:
            // Space clicks at once on key down, with no pressed look; other keys go on to the
            // parent.
            if (wParam == VK_SPACE) {
                NotifyParent(window, BN_CLICKED);
                return 0;
            }
            return ForwardKey(window, message, wParam, lParam);
        case WM_ENABLE:
            // Disabling during a drag ends the tracking, so the later release cannot click.
            if (wParam == 0 && tracking_) {
                tracking_ = false;
                SetPressed(window, false);
            }
            return 0;
        default:
            return DefControlProc(window, message, wParam, lParam);
        }
    }

private:
    static bool Inside(Window window, LParam lParam) {
        return GetClientRect(window).Contains(Point{GetXLParam(lParam), GetYLParam(lParam)});
    }

    void SetPressed(Window window, bool pressed) {
        if (pressed_ == pressed) return;
        pressed_ = pressed;
        InvalidateRect(window);
    }

    void Paint(Window window) {
        PaintScope paint(window);
        DeviceContext& dc = paint.Dc();
        const Rect box = GetClientRect(window);
        const bool enabled = IsWindowEnabled(window);
        // The accent edge marks the default button or the focused one, and only while enabled.
        const bool accent = enabled && (isDefault_ || GetFocus() == window);
        const Color face = pressed_ ? look::kPressedFace : look::kButtonFace;
        dc.FillRect(box, look::kFace);
        look::FramedBox(dc, box, accent ? look::kAccent : look::kEdge, face);
        look::CentredText(dc, box, text_, enabled ? look::kText : look::kGreyText, face);
    }

    std::string text_;
    bool isDefault_;
    bool pressed_ = false;
    bool tracking_ = false;
};

}  // namespace

// The class paints its background with the dialog face and shows the arrow cursor.
WindowClass ButtonClass() { return WindowClass{kButtonClass, 0, ControlProc<Button>(), look::kFace, Cursor::Arrow}; }

}  // namespace platform::ui
