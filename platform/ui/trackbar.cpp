// The horizontal trackbar ("msctls_trackbar32"): a thumb on a channel over
// a range of positions (0 to 100 until set), with an optional selection
// drawn on the channel (TBS_ENABLESELRANGE). The thumb follows a drag, a
// click on the channel puts it there, and the arrow, page, Home and End
// keys move it; each move made by the user goes to the parent as
// WM_HSCROLL. Every painting starts with NM_CUSTOMDRAW to the parent.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/ui/control_classes.h"
#include "platform/ui/control_look.h"
#include "platform/ui/controls.h"

namespace platform::ui {
namespace {

// Implements the horizontal trackbar control. Handle answers the TBM_ queries and setters, mouse
// and key input, and WM_PAINT from the private fields. Positions map to pixels along a channel
// inset kMargin from each client edge: XOf goes from a position to an x, and PositionAt goes back
// with rounding. Every user move goes through MoveTo, which clamps, invalidates only on a change
// and always reports WM_HSCROLL to the parent. A drag holds the capture from button down until
// button up or disabling, and both of those end with TB_THUMBPOSITION and then TB_ENDTRACK.
constexpr int kThumbWidth = 11;
constexpr int kThumbHeight = 21;
// 8 + 11 / 2 = 13 pixels, so a thumb centred on either end still has 8 pixels to the edge.
constexpr int kMargin = 8 + kThumbWidth / 2;  // from the client edge to the ends of the channel

class Trackbar {
public:
    // The style is read only here, so a later style change does not turn the selection on or off.
    Trackbar(Window, const WindowParams& params) : showSelection_((params.style & TBS_ENABLESELRANGE) != 0) {}

    LResult Handle(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
        // The setters take their value from the low 32 bits of lParam.
        const auto value = static_cast<std::int32_t>(lParam);
        switch (message) {
        case TBM_GETPOS: return position_;
        case TBM_GETRANGEMIN: return minimum_;
        case TBM_GETRANGEMAX: return maximum_;
        case TBM_GETSELSTART: return selStart_;
        case TBM_GETSELEND: return selEnd_;
        case TBM_SETPOS:
            // The position is clamped into the current range; a nonzero wParam asks for a redraw.
            position_ = Clamp(value);
            Redraw(window, wParam);
            return 0;
        case TBM_SETRANGEMIN:
        case TBM_SETRANGEMAX:
            (message == TBM_SETRANGEMIN ? minimum_ : maximum_) = value;
            // Keeps maximum >= minimum. Range 0..100 then SETRANGEMIN 150 gives 150..150;
            // SETRANGEMAX -5 on 0..100 gives 0..0. The position is then clamped again.
            maximum_ = std::max(maximum_, minimum_);
            position_ = Clamp(position_);
            Redraw(window, wParam);
            return 0;
        case TBM_SETSELSTART:
        case TBM_SETSELEND:
            (message == TBM_SETSELSTART ? selStart_ : selEnd_) = value;
            Redraw(window, wParam);
            return 0;
        // Returns the previous page size; 0 or less falls back to the default in PageSize.
        case TBM_SETPAGESIZE: return std::exchange(pageSize_, value);
        case WM_PAINT:
            Paint(window);
            return 0;
        case WM_LBUTTONDOWN: {
            SetFocus(window);
            // The capture keeps WM_MOUSEMOVE and WM_LBUTTONUP coming when the pointer leaves the
            // control mid-drag.
            SetCapture(window);
            dragging_ = true;
            const int x = GetXLParam(lParam);
            const int thumb = XOf(window, position_);
            // Grabbing the thumb keeps it under the pointer where it was
            // taken; a click elsewhere on the channel brings it there.
            grabOffset_ = std::abs(x - thumb) <= kThumbWidth / 2 ? x - thumb : 0;
            MoveTo(window, PositionAt(window, x - grabOffset_), TB_THUMBTRACK);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (dragging_) MoveTo(window, PositionAt(window, GetXLParam(lParam) - grabOffset_), TB_THUMBTRACK);
            return 0;
        case WM_LBUTTONUP:
            if (!dragging_) return 0;
            EndDrag(window);
            return 0;
        case WM_ENABLE:
            // Disabling mid-drag ends the drag, so the capture is released and the parent still
            // gets its end notifications.
            if (wParam == 0 && dragging_) EndDrag(window);
            return 0;
        case WM_KEYDOWN:
            return Key(window, message, wParam, lParam);
        default:
            return DefControlProc(window, message, wParam, lParam);
        }
    }

private:
    std::int32_t Clamp(std::int64_t value) const {
        // Takes 64 bits so that position ± page near the int32 limits cannot overflow before
        // clamping.
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, minimum_, maximum_));
    }
    std::int32_t PageSize() const {
        // The default page is a fifth of the span, at least 1: range 0..100 gives 20, and range
        // 0..3 gives 1.
        return pageSize_ > 0 ? pageSize_ : static_cast<std::int32_t>(std::max<std::int64_t>(1, Span() / 5));
    }
    std::int64_t Span() const { return std::int64_t{maximum_} - minimum_; }

    static void Redraw(Window window, WParam redraw) {
        if (redraw != 0) InvalidateRect(window);
    }

    // The channel's ends in client coordinates.
    static int ChannelLeft() { return kMargin; }
    // The channel is at least 1 pixel long, so PositionAt never divides by zero. With a client
    // width of 20, 20 - 13 = 7, which is raised to 14, giving a length of 1.
    static int ChannelRight(Window window) { return std::max(kMargin + 1, GetClientRect(window).right - kMargin); }

    int XOf(Window window, std::int32_t position) const {
        const int length = ChannelRight(window) - ChannelLeft();
        // An empty range puts every position at the left end and avoids dividing by a zero span.
        if (Span() == 0) return ChannelLeft();
        // With a width of 226, right = 213 and length = 200; for range 0..100, position 25 gives
        // 13 + 25 * 200 / 100 = 63.
        return ChannelLeft() + static_cast<int>((std::int64_t{position} - minimum_) * length / Span());
    }

    std::int32_t PositionAt(Window window, int x) const {
        const int length = ChannelRight(window) - ChannelLeft();
        const std::int64_t offset = std::clamp(x - ChannelLeft(), 0, length);
        // Adding length / 2 rounds to the nearest position: length 200, span 100, x = 64 gives
        // offset 51 and (5100 + 100) / 200 = 26.
        return Clamp(minimum_ + (offset * Span() + length / 2) / length);
    }

    void MoveTo(Window window, std::int64_t wanted, unsigned code) {
        const std::int32_t position = Clamp(wanted);
        // Only a real change repaints, but the parent is told every time, even when a key presses
        // against an end of the range.
        if (position != position_) {
            position_ = position;
            InvalidateRect(window);
        }
        Scrolled(window, code);
    }

    void Scrolled(Window window, unsigned code) const {
        // The position is truncated to 16 bits in the high word and the code goes in the low word;
        // lParam carries the trackbar's own handle.
        const WParam wParam = (static_cast<WParam>(static_cast<std::uint16_t>(position_)) << 16) | code;
        SendMessage(GetParent(window), WM_HSCROLL, wParam, static_cast<LParam>(window));
    }

    void EndDrag(Window window) {
        dragging_ = false;
        ReleaseCapture();
        // The final position comes first, then the end of tracking.
        Scrolled(window, TB_THUMBPOSITION);
        Scrolled(window, TB_ENDTRACK);
    }

    LResult Key(Window window, std::uint32_t message, WParam key, LParam lParam) {
        switch (key) {
        case VK_LEFT:
        case VK_UP: MoveTo(window, std::int64_t{position_} - 1, TB_LINEUP); break;
        case VK_RIGHT:
        case VK_DOWN: MoveTo(window, std::int64_t{position_} + 1, TB_LINEDOWN); break;
        case VK_PRIOR: MoveTo(window, std::int64_t{position_} - PageSize(), TB_PAGEUP); break;
        case VK_NEXT: MoveTo(window, std::int64_t{position_} + PageSize(), TB_PAGEDOWN); break;
        case VK_HOME: MoveTo(window, minimum_, TB_TOP); break;
        case VK_END: MoveTo(window, maximum_, TB_BOTTOM); break;
        // Keys not handled here are forwarded and send no TB_ENDTRACK.
        default: return ForwardKey(window, message, key, lParam);
        }
        // Each handled key sends its own code from MoveTo and then TB_ENDTRACK.
        Scrolled(window, TB_ENDTRACK);
        return 0;
    }

    void Paint(Window window) {
        const NotifyHeader header{window, GetDlgCtrlID(window), NM_CUSTOMDRAW};
        // The parent's answer is not read; painting goes on in every case.
        SendMessage(GetParent(window), WM_NOTIFY, static_cast<WParam>(header.id), reinterpret_cast<LParam>(&header));
        PaintScope paint(window);
        DeviceContext& dc = paint.Dc();
        const Rect box = GetClientRect(window);
        const bool enabled = IsWindowEnabled(window);
        dc.FillRect(box, look::kFace);
        const int middle = box.Height() / 2;
        // The channel is 8 pixels tall when a selection can show, 4 otherwise.
        const int channelHalf = showSelection_ ? 4 : 2;
        look::FramedBox(dc, Rect{ChannelLeft(), middle - channelHalf, ChannelRight(window), middle + channelHalf},
                        look::kEdge, look::kField);
        if (showSelection_ && selStart_ < selEnd_) {
            const int from = XOf(window, Clamp(selStart_));
            const int to = XOf(window, Clamp(selEnd_));
            // The selection is at least 1 pixel wide, so a selection whose ends map to the same x
            // still shows.
            dc.FillRect(Rect{from, middle - channelHalf + 1, std::max(to, from + 1), middle + channelHalf - 1},
                        enabled ? look::kAccent : look::kGreyText);
        }
        // The client height minus 4, kept between 6 and 21: a height of 16 gives a 12-pixel thumb.
        const int thumbHeight = std::min(kThumbHeight, std::max(box.Height() - 4, 6));
        const int x = XOf(window, position_);
        const Rect thumb = Rect::FromSize(x - kThumbWidth / 2, middle - thumbHeight / 2, kThumbWidth, thumbHeight);
        const bool focused = GetFocus() == window;
        // The accent frame marks focus only while the control is enabled.
        look::FramedBox(dc, thumb, focused && enabled ? look::kAccent : look::kEdge,
                        enabled ? look::kButtonFace : look::kFace);
    }

    bool showSelection_;
    std::int32_t minimum_ = 0;
    std::int32_t maximum_ = 100;
    std::int32_t position_ = 0;
    std::int32_t selStart_ = 0;
    std::int32_t selEnd_ = 0;
    std::int32_t pageSize_ = 0;  // 0: a fifth of the range
    bool dragging_ = false;
    // Pixels from the thumb's centre to the pointer, fixed at button down for the whole drag.
    int grabOffset_ = 0;
};

}  // namespace

WindowClass TrackbarClass() {
    // The class has no class style, erases with kFace and shows the arrow cursor.
    return WindowClass{kTrackbarClass, 0, ControlProc<Trackbar>(), look::kFace, Cursor::Arrow};
}

}  // namespace platform::ui
