// WindowManager: mouse and keyboard input from the back end or the test API.
#include "platform/ui/window_manager.h"

#include "platform/base/tick.h"
#include "platform/ui/control_messages.h"

#include <cstdlib>

namespace platform::ui {
namespace {

// The system's defaults: a second press within 500 ms and within a 4 × 4
// pixel box around the first makes a double click.
constexpr std::uint32_t kDoubleClickMs = 500;
constexpr int kDoubleClickHalfBox = 2;

}  // namespace

Window WindowManager::HitTestLocked(Window topLevel, Point& position) {
    Window current = topLevel;
    for (;;) {
        WindowRecord* record = Find(current);
        if (record == nullptr) return Window::None;
        Window hit = Window::None;
        for (auto it = record->children.rbegin(); it != record->children.rend(); ++it) {
            WindowRecord* child = Find(*it);
            if (child != nullptr && child->visible && !child->destroying && child->rect.Contains(position)) {
                hit = *it;
                position = Point{position.x - child->rect.left, position.y - child->rect.top};
                break;
            }
        }
        if (hit == Window::None) return current;
        current = hit;
    }
}

bool WindowManager::InputBlockedLocked(Window window) {
    for (WindowRecord* record = Find(window); record != nullptr; record = Find(record->parent)) {
        if (record->disabled) return true;
    }
    return false;
}

Window WindowManager::KeyTargetLocked(Window topLevel) {
    WindowRecord* top = Find(topLevel);
    if (top == nullptr || top->parent != Window::None) return Window::None;
    auto focus = focus_.find(top->thread);
    const Window target = focus != focus_.end() && InTreeLocked(focus->second, topLevel) ? focus->second : topLevel;
    return InputBlockedLocked(target) ? Window::None : target;
}

void WindowManager::PostInput(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
    std::shared_ptr<ThreadQueue> queue = QueueOfWindow(window);
    if (!queue) return;
    const Message input{window, message, wParam, lParam, TickCount()};
    if (message == WM_MOUSEMOVE) {
        queue->PostMouseMove(input);
    } else {
        queue->Post(input);
    }
}

void WindowManager::MouseInput(Window topLevel, Point position, MouseAction action, bool right) {
    Window target;
    std::uint32_t message = 0;
    WParam buttons = 0;
    std::optional<Cursor> classCursor;
    {
        std::lock_guard lock(mutex_);
        WindowRecord* top = Find(topLevel);
        if (top == nullptr || top->parent != Window::None || !top->visible) return;
        const Point screen = position;
        target = HitTestLocked(topLevel, position);
        if (capture_ != Window::None && capture_ != target && TopLevelLocked(capture_) == topLevel) {
            // The captured window takes the input in its own coordinates.
            target = capture_;
            position = screen;
            for (WindowRecord* r = Find(target); r != nullptr && r->parent != Window::None; r = Find(r->parent)) {
                position = Point{position.x - r->rect.left, position.y - r->rect.top};
            }
        }
        // A disabled window (a modal dialog's owner) takes no clicks; the
        // pointer still moves over it.
        if (target == Window::None || (action != MouseAction::Move && InputBlockedLocked(target))) return;
        WindowRecord* record = Find(target);
        const WParam bit = right ? MK_RBUTTON : MK_LBUTTON;
        switch (action) {
        case MouseAction::Move:
            message = WM_MOUSEMOVE;
            cursorWindow_ = topLevel;
            if (record->cls->cls.cursor != Cursor::None) classCursor = record->cls->cls.cursor;
            break;
        case MouseAction::Down: {
            buttons_ |= bit;
            message = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
            const std::uint32_t now = TickCount();
            const bool doubleClick = (record->cls->cls.style & CS_DBLCLKS) != 0 && lastClick_.window == target &&
                                     lastClick_.right == right && now - lastClick_.tick <= kDoubleClickMs &&
                                     std::abs(screen.x - lastClick_.position.x) <= kDoubleClickHalfBox &&
                                     std::abs(screen.y - lastClick_.position.y) <= kDoubleClickHalfBox;
            if (doubleClick) {
                message = right ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK;
                // A third press starts counting anew.
                lastClick_ = LastClick{};
            } else {
                lastClick_ = LastClick{target, right, now, screen};
            }
            break;
        }
        case MouseAction::Up:
            buttons_ &= ~bit;
            message = right ? WM_RBUTTONUP : WM_LBUTTONUP;
            break;
        }
        buttons = buttons_;
    }
    // The class cursor is set before the window sees the move, so that a
    // window that sets its own cursor on WM_MOUSEMOVE has the last word.
    if (classCursor) SetCursor(*classCursor);
    PostInput(target, message, buttons, MakeLParam(position.x, position.y));
}

void WindowManager::KeyInput(Window topLevel, std::uint32_t virtualKey, bool down) {
    Window target = Window::None;
    {
        std::lock_guard lock(mutex_);
        target = KeyTargetLocked(topLevel);
    }
    if (target == Window::None) return;
    // Repeat count 1; a release also carries the previous-state and
    // transition bits.
    const LParam lParam = down ? 1 : static_cast<LParam>(0xC0000001u);
    PostInput(target, down ? WM_KEYDOWN : WM_KEYUP, virtualKey, lParam);
}

void WindowManager::CharInput(Window topLevel, char32_t character) {
    Window target = Window::None;
    {
        std::lock_guard lock(mutex_);
        target = KeyTargetLocked(topLevel);
    }
    if (target != Window::None) PostInput(target, WM_CHAR, character, 1);
}

void WindowManager::SetCapture(Window window) {
    std::lock_guard lock(mutex_);
    capture_ = Find(window) != nullptr ? window : Window::None;
}

Window WindowManager::Capture() {
    std::lock_guard lock(mutex_);
    return capture_;
}

void WindowManager::TopLevelPlaced(Window topLevel, const Rect& rect) {
    bool sizeChanged = false;
    {
        std::lock_guard lock(mutex_);
        WindowRecord* record = Find(topLevel);
        if (record == nullptr || record->parent != Window::None || record->rect == rect) return;
        sizeChanged = record->rect.Width() != rect.Width() || record->rect.Height() != rect.Height();
        record->rect = rect;
        if (sizeChanged) {
            record->surface->Resize(Size{rect.Width(), rect.Height()}, record->cls->cls.background.value_or(kBlack));
            InvalidateLocked(*record, Rect{0, 0, rect.Width(), rect.Height()}, true);
        }
    }
    // The display's change is told to the owner by a posted WM_SIZE, since
    // the back end's thread must not run window procedures.
    if (sizeChanged) PostInput(topLevel, WM_SIZE, 0, MakeLParam(rect.Width(), rect.Height()));
}

void WindowManager::CloseRequested(Window topLevel) {
    {
        // A disabled window cannot be closed from its frame either.
        std::lock_guard lock(mutex_);
        if (InputBlockedLocked(topLevel)) return;
    }
    PostInput(topLevel, WM_CLOSE, 0, 0);
}

}  // namespace platform::ui
