/*
 * Keeps, for each top-level window, the items the program appends to its window menu, and shows
 * that menu as a pop-up that runs its own nested message loop. AppendWindowMenuItem and
 * ForgetWindowMenu change one map keyed by the window's handle under a mutex. WindowMenuItems
 * returns the fixed close item followed by that window's appended items. TrackWindowMenu sizes a
 * pop-up from those items and routes its messages into an OpenMenu on its own stack. It loops
 * until the menu is done, destroys the pop-up, and only then sends WM_SYSCOMMAND with the chosen
 * id.
 */
#include "platform/ui/window_menu.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/ui/control_look.h"
#include "platform/ui/message_queue.h"

namespace platform::ui {
namespace {

constexpr const char* kMenuClass = "KvdWindowMenu";
constexpr int kSeparatorHeight = 7;
constexpr int kTextLeft = 24;

std::mutex g_menusMutex;
// Appended items per top-level window, keyed by the window's numeric handle; an entry stays until
// ForgetWindowMenu erases it.
std::unordered_map<std::uint32_t, std::vector<MenuItem>> g_appended;

// The item's text as shown: "&" markers taken out, "&&" kept as one "&".
std::string Shown(const std::string& text) {
    std::string shown;
    // A lone "&" is dropped and the letter after it kept; "&&" emits one "&" and skips the second.
    // So "Save && &Quit" shows as "Save & Quit", and a trailing "&" is dropped.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            shown += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            shown += '&';
            ++i;
        }
    }
    return shown;
}

// Text rows are the text height plus 6, e.g. 22 pixels for a 16-pixel text. ItemAt, Paint and
// TrackWindowMenu's sizing all use this, so their row positions agree.
int RowHeight(const MenuItem& item) { return item.flags == MF_SEPARATOR ? kSeparatorHeight : look::TextHeight() + 6; }

// The open menu: its items, the one under the pointer or keys, and how it
// ended.
struct OpenMenu {
    std::vector<MenuItem> items;
    // Index of the highlighted item, or -1 for none; ItemAt and Step never set it to a separator.
    int hot = -1;
    bool done = false;
    // Set only by Choose; stays empty when the menu is dismissed.
    std::optional<WParam> chosen;

    int ItemAt(int y) const {
        // Rows start at 1, below the one-pixel frame, as in Paint.
        int top = 1;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const int height = RowHeight(items[i]);
            // A point on a separator counts as no item, so it neither highlights nor chooses.
            if (y >= top && y < top + height) return items[i].flags == MF_SEPARATOR ? -1 : static_cast<int>(i);
            top += height;
        }
        return -1;
    }
    // The next item up (-1) or down (+1) from the hot one, round the end.
    void Step(int direction) {
        const int count = static_cast<int>(items.size());
        // With nothing highlighted, starting just outside the list makes down land on the first
        // item and up on the last.
        int i = hot >= 0 ? hot : (direction > 0 ? -1 : count);
        // At most one full lap; if every item is a separator, hot is left as it was.
        for (int n = 0; n < count; ++n) {
            // Adding count before the second modulo keeps the index non-negative when stepping up
            // from 0: with 3 items, ((0 - 1) % 3 + 3) % 3 is 2.
            i = ((i + direction) % count + count) % count;
            if (items[static_cast<std::size_t>(i)].flags != MF_SEPARATOR) {
                hot = i;
                return;
            }
        }
    }
    void Choose(int index) {
        // The -1 from ItemAt or an unset hot chooses nothing and leaves the menu open.
        if (index < 0) return;
        chosen = items[static_cast<std::size_t>(index)].id;
        done = true;
    }
    void Paint(Window window) const {
        PaintScope paint(window);
        DeviceContext& dc = paint.Dc();
        const Rect box = GetClientRect(window);
        look::FramedBox(dc, box, look::kEdge, look::kFace);
        int top = 1;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Rect row{1, top, box.right - 1, top + RowHeight(items[i])};
            if (items[i].flags == MF_SEPARATOR) {
                // A one-pixel line three pixels into the separator row, inset 4 from each side.
                dc.FillRect(Rect{row.left + 4, row.top + 3, row.right - 4, row.top + 4}, look::kEdge);
            } else {
                const Color background = static_cast<int>(i) == hot ? look::kPressedFace : look::kFace;
                dc.FillRect(row, background);
                look::TextLine(dc, row, kTextLeft, Shown(items[i].text), look::kText, background);
            }
            top = row.bottom;
        }
    }

    LResult Handle(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
        switch (message) {
        case WM_PAINT:
            Paint(window);
            return 0;
        case WM_MOUSEMOVE:
            // Repaints only when the highlighted row changes, not on every move.
            if (const int at = ItemAt(GetYLParam(lParam)); at != hot) {
                hot = at;
                InvalidateRect(window);
            }
            return 0;
        case WM_LBUTTONUP:
            // The choice is made on release; the press itself goes to DefWindowProc.
            Choose(ItemAt(GetYLParam(lParam)));
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_UP || wParam == VK_DOWN) {
                Step(wParam == VK_UP ? -1 : 1);
                InvalidateRect(window);
            } else if (wParam == VK_RETURN) {
                Choose(hot);
            } else if (wParam == VK_ESCAPE) {
                // Esc and a focus loss end the loop with chosen still empty.
                done = true;
            }
            return 0;
        case WM_KILLFOCUS:
            done = true;
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
        }
    }
};

// Presses and double clicks of either button; used to close the menu when they land on another
// window.
bool IsClick(std::uint32_t message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_LBUTTONDBLCLK ||
           message == WM_RBUTTONDBLCLK;
}

}  // namespace

bool AppendWindowMenuItem(Window topLevel, std::uint32_t flags, WParam id, std::string_view text) {
    if (!IsWindow(topLevel)) return false;
    std::lock_guard lock(g_menusMutex);
    // Items are kept in call order; duplicates are kept too.
    g_appended[static_cast<std::uint32_t>(topLevel)].push_back(MenuItem{flags, id, std::string(text)});
    return true;
}

std::vector<MenuItem> WindowMenuItems(Window topLevel) {
    // The close item is built here on each call rather than stored in the map, so ForgetWindowMenu
    // cannot remove it.
    std::vector<MenuItem> items{MenuItem{MF_STRING, SC_CLOSE, "关闭(&C)"}};
    std::lock_guard lock(g_menusMutex);
    auto it = g_appended.find(static_cast<std::uint32_t>(topLevel));
    if (it != g_appended.end()) items.insert(items.end(), it->second.begin(), it->second.end());
    return items;
}

void ForgetWindowMenu(Window topLevel) {
    std::lock_guard lock(g_menusMutex);
    g_appended.erase(static_cast<std::uint32_t>(topLevel));
}

void TrackWindowMenu(Window topLevel, Point at) {
    static std::once_flag registered;
    std::call_once(registered, [] { RegisterWindowClass(WindowClass{kMenuClass, 0, {}, look::kFace, Cursor::Arrow}); });
    OpenMenu menu;
    menu.items = WindowMenuItems(topLevel);
    int width = 0;
    // 2 for the frame's top and bottom pixels.
    int height = 2;
    for (const MenuItem& item : menu.items) {
        width = std::max(width, DeviceContext::MeasureText(Shown(item.text)).width);
        height += RowHeight(item);
    }
    const Rect place = GetWindowRect(topLevel);
    // Placed at `at` offset by the window's outer rectangle, and widened by kTextLeft on each side
    // of the widest text. The handler captures menu by reference, which holds because the pop-up
    // is destroyed before menu goes out of scope.
    const Window popup = CreateWindow(WindowParams{
        kMenuClass, "", WS_POPUP, Rect::FromSize(place.left + at.x, place.top + at.y, width + 2 * kTextLeft, height),
        topLevel, [&menu](Window w, std::uint32_t m, WParam wp, LParam lp) { return menu.Handle(w, m, wp, lp); }});
    if (popup == Window::None) return;
    ShowWindow(popup, SW_SHOW);
    Message message;
    // Ends when the menu is done, the pop-up is gone, or the nested message wait returns false.
    while (!menu.done && IsWindow(popup) && GetNestedMessage(message)) {
        // A click anywhere else closes the menu and goes nowhere.
        if (IsClick(message.message) && message.window != popup) break;
        DispatchMessage(message);
    }
    DestroyWindow(popup);
    // Sent only after the pop-up is destroyed, with the click point packed into lParam.
    if (menu.chosen) SendMessage(topLevel, WM_SYSCOMMAND, *menu.chosen, MakeLParam(at.x, at.y));
}

}  // namespace platform::ui
