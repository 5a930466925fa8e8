// The list box: lines of text, one of them selected. A click selects
// (LBN_SELCHANGE to the parent), a double click sends LBN_DBLCLK, the
// arrow, page, Home and End keys move the selection. When the lines do not
// fit, a bar on the right shows which part is in view; a click above or
// below its thumb scrolls by a page.
#include <algorithm>
#include <vector>

#include "platform/ui/control_classes.h"
#include "platform/ui/control_look.h"
#include "platform/ui/controls.h"

namespace platform::ui {
namespace {

// The gap between the frame top and the first row, and the offset for the row under a click.
constexpr int kPadding = 2;
// The width of the strip on the right that serves as the scroll bar and as its click zone.
constexpr int kBarWidth = 12;

int RowHeight() { return look::TextHeight() + 2; }

// One instance per window. lines_ holds the text, selected_ is the chosen index (-1 for none), and
// top_ is the index of the first visible line.
class ListBox {
public:
    ListBox(Window, const WindowParams&) {}

    LResult Handle(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
        switch (message) {
        case LB_ADDSTRING:
            // lParam points to a std::string, which is copied and appended unsorted; 0 adds an
            // empty line. The result is the new index.
            lines_.push_back(lParam != 0 ? *reinterpret_cast<const std::string*>(lParam) : std::string());
            InvalidateRect(window);
            return static_cast<LResult>(lines_.size() - 1);
        case LB_RESETCONTENT:
            lines_.clear();
            selected_ = -1;
            top_ = 0;
            InvalidateRect(window);
            return 0;
        case LB_SETCURSEL:
            // No notification is sent. The result is the clamped selection: with 5 lines, 9 gives
            // 4, and a negative index gives -1.
            Select(window, static_cast<int>(static_cast<std::intptr_t>(wParam)), false);
            return selected_;
        case LB_GETCURSEL: return selected_;
        case LB_GETCOUNT: return static_cast<LResult>(lines_.size());
        case LB_GETTOPINDEX: return top_;
        // The line is copied into the string at lParam; the result is its length, or -1 for a bad
        // index or a null pointer.
        case LB_GETTEXT: {
            const auto index = static_cast<std::size_t>(wParam);
            if (index >= lines_.size() || lParam == 0) return -1;
            *reinterpret_cast<std::string*>(lParam) = lines_[index];
            return static_cast<LResult>(lines_[index].size());
        }
        case WM_PAINT:
            Paint(window);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // Focus is taken first so the repaint draws the accent frame.
            SetFocus(window);
            Click(window, Point{GetXLParam(lParam), GetYLParam(lParam)}, message == WM_LBUTTONDBLCLK);
            return 0;
        case WM_KEYDOWN:
            return Key(window, message, wParam, lParam);
        default:
            return DefControlProc(window, message, wParam, lParam);
        }
    }

private:
    // At least 1, even when the client area is too short. For example, height 100 with rows of 16
    // gives (100-4)/16 = 6.
    static int VisibleRows(Window window) {
        return std::max(1, (GetClientRect(window).Height() - 2 * kPadding) / RowHeight());
    }
    bool Scrolls(Window window) const { return static_cast<int>(lines_.size()) > VisibleRows(window); }
    // The top index at which the last line shows at the bottom: 10 lines with 6 visible gives 4.
    int LastTop(Window window) const { return std::max(0, static_cast<int>(lines_.size()) - VisibleRows(window)); }

    // Selects the line (clamped; none when there are no lines) and brings
    // it into view.
    void Select(Window window, int index, bool notify) {
        const int count = static_cast<int>(lines_.size());
        const int wanted = count == 0 || index < 0 ? -1 : std::min(index, count - 1);
        if (wanted >= 0) {
            // Scrolls only as far as needed. With top_ 0 and 6 visible rows, selecting 8 sets top_
            // to 3.
            if (wanted < top_) top_ = wanted;
            if (wanted >= top_ + VisibleRows(window)) top_ = wanted - VisibleRows(window) + 1;
        }
        // LBN_SELCHANGE goes out only on a change, so clicking the selected line again sends
        // nothing.
        const bool changed = wanted != selected_;
        selected_ = wanted;
        InvalidateRect(window);
        if (changed && notify) NotifyParent(window, LBN_SELCHANGE);
    }

    void Click(Window window, Point at, bool twice) {
        const Rect box = GetClientRect(window);
        if (Scrolls(window) && at.x >= box.right - kBarWidth) {
            const int page = VisibleRows(window);
            // A click above the thumb scrolls up a page; any other click in the bar, including on
            // the thumb, scrolls down. The result is clamped to 0..LastTop and the selection is
            // left unchanged.
            top_ = std::clamp(top_ + (at.y < ThumbRect(window).top ? -page : page), 0, LastTop(window));
            InvalidateRect(window);
            return;
        }
        const int row = top_ + (at.y - kPadding) / RowHeight();
        // The y < kPadding test is needed because the division truncates toward zero: y = 0 would
        // otherwise map to row top_.
        if (at.y < kPadding || row >= static_cast<int>(lines_.size())) return;
        Select(window, row, true);
        // On a double click, LBN_SELCHANGE (if the selection changed) comes before LBN_DBLCLK.
        if (twice) NotifyParent(window, LBN_DBLCLK);
    }

    LResult Key(Window window, std::uint32_t message, WParam key, LParam lParam) {
        const int page = VisibleRows(window);
        switch (key) {
        case VK_UP: Select(window, std::max(selected_ - 1, 0), true); break;
        case VK_DOWN: Select(window, selected_ + 1, true); break;
        case VK_PRIOR: Select(window, std::max(selected_ - page, 0), true); break;
        case VK_NEXT: Select(window, selected_ + page, true); break;
        case VK_HOME: Select(window, 0, true); break;
        case VK_END: Select(window, static_cast<int>(lines_.size()) - 1, true); break;
        // Every other key is forwarded unhandled.
        default: return ForwardKey(window, message, key, lParam);
        }
        return 0;
    }

    // The thumb length is proportional to visible/total, with a minimum of 8; its position follows
    // top_/LastTop. For height 100, 6 of 12 rows, and top_ 3: length 49, top 1+49*3/6 = 25.
    Rect ThumbRect(Window window) const {
        const Rect box = GetClientRect(window);
        const int track = box.Height() - 2;
        const int count = std::max<int>(1, static_cast<int>(lines_.size()));
        const int length = std::max(8, track * VisibleRows(window) / count);
        const int top = 1 + (track - length) * top_ / std::max(1, LastTop(window));
        return Rect{box.right - kBarWidth + 2, top, box.right - 2, top + length};
    }

    void Paint(Window window) {
        PaintScope paint(window);
        DeviceContext& dc = paint.Dc();
        const Rect box = GetClientRect(window);
        const bool focused = GetFocus() == window;
        look::FramedBox(dc, box, focused ? look::kAccent : look::kEdge, look::kField);
        // While the list scrolls, rows stop at the bar strip.
        const int textRight = Scrolls(window) ? box.right - kBarWidth : box.right - 1;
        const int rows = VisibleRows(window);
        for (int i = 0; i < rows && top_ + i < static_cast<int>(lines_.size()); ++i) {
            const Rect row = Rect{1, kPadding + i * RowHeight(), textRight, kPadding + (i + 1) * RowHeight()};
            const bool chosen = top_ + i == selected_;
            const Color background = chosen ? look::kAccent : look::kField;
            dc.FillRect(row, background);
            look::TextLine(dc, row, 4, lines_[static_cast<std::size_t>(top_ + i)], chosen ? kWhite : look::kText,
                           background);
        }
        if (Scrolls(window)) {
            dc.FillRect(Rect{box.right - kBarWidth, 1, box.right - 1, box.bottom - 1}, look::kFace);
            dc.FillRect(ThumbRect(window), look::kEdge);
        }
    }

    std::vector<std::string> lines_;
    int selected_ = -1;
    int top_ = 0;
};

}  // namespace

WindowClass ListBoxClass() {
    // CS_DBLCLKS makes a second click arrive as WM_LBUTTONDBLCLK.
    return WindowClass{kListBoxClass, CS_DBLCLKS, ControlProc<ListBox>(), look::kField, Cursor::Arrow};
}

}  // namespace platform::ui
