// The static text: one line on the dialog's face, left-aligned or centred
// (SS_CENTER). It takes no input of its own.
#include "platform/ui/control_classes.h"
#include "platform/ui/control_look.h"
#include "platform/ui/controls.h"

namespace platform::ui {
namespace {

class StaticText {
public:
    // Only the low four style bits choose the alignment; any value there other than SS_CENTER
    // draws the text left-aligned.
    StaticText(Window, const WindowParams& params)
        : text_(params.title), centred_((params.style & 0x0F) == SS_CENTER) {}

    LResult Handle(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
        // Text messages update text_ and return 0 before painting is considered; every other
        // message except WM_PAINT goes to the default control procedure.
        if (HandleTextMessage(window, text_, message, lParam)) return 0;
        if (message != WM_PAINT) return DefControlProc(window, message, wParam, lParam);
        PaintScope paint(window);
        DeviceContext& dc = paint.Dc();
        const Rect box = GetClientRect(window);
        // The whole client area is repainted in the face colour before the text goes over it, so
        // text from before a change does not stay visible.
        dc.FillRect(box, look::kFace);
        const Color color = IsWindowEnabled(window) ? look::kText : look::kGreyText;
        if (centred_) {
            look::CentredText(dc, box, text_, color, look::kFace);
        } else {
            look::TextLine(dc, box, 0, text_, color, look::kFace);
        }
        return 0;
    }

private:
    std::string text_;
    bool centred_;
};

}  // namespace

// StaticText is reached through ControlProc, with the face colour as the background and the arrow
// cursor.
WindowClass StaticClass() { return WindowClass{kStaticClass, 0, ControlProc<StaticText>(), look::kFace, Cursor::Arrow}; }

}  // namespace platform::ui
