// WindowManager: creating, destroying, placing, showing and painting windows.
#include "platform/ui/window_manager.h"

#include "platform/base/tick.h"

#include <algorithm>

namespace platform::ui {

// Creates the record under the table lock, then, with no lock held, tells the display about a
// top-level window and sends WM_CREATE and WM_SIZE. Returns None on every failure, including a
// window procedure that refuses or destroys the window during WM_CREATE.
Window WindowManager::Create(const WindowParams& params) {
    // CurrentQueue makes the calling thread's queue if it has none, so the new window's thread
    // always has a queue to post and wake.
    const ThreadId self = CurrentQueue()->Id();
    const bool child = (params.style & WS_CHILD) != 0;
    Window handle;
    Rect rect = params.rect;
    // Clamps an inverted rectangle to zero size: left 10 and right 5 become left 10 and right 10,
    // a width of 0.
    rect.right = std::max(rect.right, rect.left);
    rect.bottom = std::max(rect.bottom, rect.top);
    Window owner = Window::None;
    {
        std::lock_guard lock(mutex_);
        auto cls = classes_.find(params.className);
        if (cls == classes_.end()) return Window::None;
        // A procedure in the parameters overrides the class procedure; a window needs one of the
        // two.
        WindowProc proc = params.proc ? params.proc : cls->second->cls.proc;
        if (!proc) return Window::None;
        WindowRecord* parent = Find(params.parent);
        // A child needs a parent that exists and is not being destroyed.
        if (child && (parent == nullptr || parent->destroying)) return Window::None;
        // A non-child with a parent is owned by that parent's top-level window instead, and
        // Destroy removes it before its owner.
        if (!child && params.parent != Window::None) {
            owner = TopLevelLocked(params.parent);
            if (owner == Window::None) return Window::None;
        }
        // Handles count up from 1, one per created window.
        handle = static_cast<Window>(nextHandle_++);
        WindowRecord record;
        record.handle = handle;
        record.thread = self;
        record.cls = cls->second;
        record.proc = std::move(proc);
        record.title = params.title;
        record.style = params.style;
        record.parent = child ? params.parent : Window::None;
        record.owner = owner;
        record.rect = rect;
        record.id = child ? params.id : 0;
        record.surface = std::make_shared<Surface>(handle, Size{rect.Width(), rect.Height()});
        // Counts the class's live windows; RemoveRecord decrements it.
        ++record.cls->windows;
        windows_.emplace(static_cast<std::uint32_t>(handle), std::move(record));
        if (child) {
            // Appended last, so the new child starts above its siblings, which are kept bottom to
            // top.
            parent->children.push_back(handle);
        } else {
            topLevels_.push_back(handle);
        }
    }
    if (!child) Display().Created(handle, rect, params.title, params.style, owner);

    // WM_CREATE carries a pointer to the caller's parameters; a result of -1 destroys the window
    // again.
    if (Send(handle, WM_CREATE, 0, reinterpret_cast<LParam>(&params)) == -1) {
        Destroy(handle);
        return Window::None;
    }
    // The procedure may have destroyed the window while handling WM_CREATE.
    if (!Exists(handle)) return Window::None;
    Send(handle, WM_SIZE, 0, MakeLParam(rect.Width(), rect.Height()));
    // Through Show, SW_SHOW also raises and focuses a top-level window.
    if ((params.style & WS_VISIBLE) != 0) Show(handle, SW_SHOW);
    return handle;
}

// Only the owning thread may destroy. The destroying flag makes a nested call, for example from a
// WM_DESTROY handler, return false.
bool WindowManager::Destroy(Window window) {
    const ThreadId self = SelfId();
    std::vector<Window> owned;
    {
        std::lock_guard lock(mutex_);
        WindowRecord* record = Find(window);
        if (record == nullptr || record->destroying || record->thread != self) return false;
        record->destroying = true;
        // Owned windows are found by scanning the whole table for records whose owner is this
        // window.
        for (auto& [handle, other] : windows_) {
            if (other.owner == window) owned.push_back(other.handle);
        }
    }
    // Owned windows go completely before their owner.
    for (Window w : owned) Destroy(w);

    // Hiding first repaints what a child covered and moves focus out of the window's tree with
    // WM_KILLFOCUS.
    Show(window, SW_HIDE);

    // WM_DESTROY from the top down, so that every child still exists while
    // its parent handles the message; WM_NCDESTROY from the bottom up.
    std::vector<Window> tree{window};
    {
        std::lock_guard lock(mutex_);
        // Breadth-first walk by index, since the vector grows while it is read; parents precede
        // their children. Each window is marked destroying so that no child can be created under
        // it, TakePaint skips it and SetFocus refuses it.
        for (std::size_t i = 0; i < tree.size(); ++i) {
            WindowRecord* record = Find(tree[i]);
            if (record == nullptr) continue;
            record->destroying = true;
            tree.insert(tree.end(), record->children.begin(), record->children.end());
        }
        // Focus that a handler moved into the tree during the hide is dropped here without
        // WM_KILLFOCUS.
        auto focus = focus_.find(self);
        if (focus != focus_.end() && std::find(tree.begin(), tree.end(), focus->second) != tree.end()) {
            focus_.erase(focus);
        }
    }
    for (Window w : tree) Send(w, WM_DESTROY, 0, 0);
    // The reverse order removes children before their parents, so each parent still exists when a
    // child is erased from its list.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        Send(*it, WM_NCDESTROY, 0, 0);
        RemoveRecord(*it);
    }
    return true;
}

void WindowManager::RemoveRecord(Window window) {
    std::shared_ptr<ThreadQueue> queue;
    bool topLevel = false;
    Window top = Window::None;
    {
        std::lock_guard lock(mutex_);
        WindowRecord* record = Find(window);
        if (record == nullptr) return;
        // The record's surface is marked dead, but layers that still hold it keep it alive.
        --record->cls->windows;
        record->surface->MarkDead();
        if (record->parent != Window::None) {
            // The top-level window is found before the record goes, so the display can be told
            // that it changed.
            top = TopLevelLocked(record->parent);
            if (WindowRecord* parent = Find(record->parent)) std::erase(parent->children, window);
        } else {
            topLevel = true;
            std::erase(topLevels_, window);
        }
        // Clears the double-click memory and the capture, so later mouse input is not routed to a
        // handle that no longer exists.
        if (lastClick_.window == window) lastClick_ = LastClick{};
        if (capture_ == window) capture_ = Window::None;
        auto q = queues_.find(record->thread);
        if (q != queues_.end()) queue = q->second;
        // Erasing the record invalidates the record pointer, so this comes last inside the lock.
        windows_.erase(static_cast<std::uint32_t>(window));
    }
    // Timers are killed and the display is told only after the table lock is released.
    if (queue) queue->KillTimersOf(window);
    if (topLevel) {
        Display().Destroyed(window);
    } else if (top != Window::None) {
        Display().Changed(top);
    }
}

bool WindowManager::Show(Window window, int command) {
    // Any command other than SW_HIDE shows the window. Only SW_SHOW and SW_SHOWNORMAL activate it;
    // SW_SHOWNOACTIVATE shows it without focus.
    const bool show = command != SW_HIDE;
    const bool activate = command == SW_SHOW || command == SW_SHOWNORMAL;
    bool wasVisible = false;
    bool topLevel = false;
    Window top = Window::None;
    bool dropFocus = false;
    {
        const ThreadId self = SelfId();
        std::lock_guard lock(mutex_);
        WindowRecord* record = Find(window);
        if (record == nullptr || record->thread != self) return false;
        // A window being destroyed may be hidden but not shown.
        if (show && record->destroying) return false;
        wasVisible = record->visible;
        record->visible = show;
        topLevel = record->parent == Window::None;
        top = TopLevelLocked(window);
        if (show) {
            // Every show, even of a window that is already visible, invalidates the whole client
            // area with erase.
            InvalidateLocked(*record, Rect{0, 0, record->rect.Width(), record->rect.Height()}, true);
            // Only a top-level window is raised when shown; a child keeps its place among its
            // siblings.
            if (topLevel) MoveToTopLocked(*record);
        } else {
            // What the child covered shows its parent again.
            if (!topLevel && wasVisible) {
                // The child's rectangle is in its parent's client coordinates, so it invalidates
                // exactly the area it covered.
                if (WindowRecord* parent = Find(record->parent)) InvalidateLocked(*parent, record->rect, true);
            }
            auto focus = focus_.find(self);
            // Hiding a window takes focus from it or from any descendant.
            if (focus != focus_.end() && InTreeLocked(focus->second, window)) dropFocus = true;
        }
    }
    if (dropFocus) SetFocus(Window::None);
    if (topLevel) {
        // The display hears of a hide only when the window was visible before.
        if (show || wasVisible) Display().Shown(window, show, activate);
        if (show && activate) SetFocus(window);
    } else if (top != Window::None) {
        Display().Changed(top);
    }
    // Returns the visibility before the call.
    return wasVisible;
}

bool WindowManager::SetPos(Window window, const Rect& wanted, std::uint32_t flags) {
    bool sizeChanged = false;
    bool topLevel = false;
    Rect rect;
    Window top = Window::None;
    {
        const ThreadId self = SelfId();
        std::lock_guard lock(mutex_);
        WindowRecord* record = Find(window);
        if (record == nullptr || record->thread != self) return false;
        rect = record->rect;
        // A move keeps the size: rect {10,10,110,60} with wanted left 30 and top 5 is offset by
        // (20,-5) to {30,5,130,55}.
        if ((flags & SWP_NOMOVE) == 0) rect = rect.Offset(wanted.left - rect.left, wanted.top - rect.top);
        if ((flags & SWP_NOSIZE) == 0) {
            // The new size is anchored at the possibly moved left and top; a negative wanted width
            // or height becomes 0.
            rect.right = rect.left + std::max(wanted.Width(), 0);
            rect.bottom = rect.top + std::max(wanted.Height(), 0);
        }
        const Rect old = record->rect;
        sizeChanged = old.Width() != rect.Width() || old.Height() != rect.Height();
        record->rect = rect;
        topLevel = record->parent == Window::None;
        top = TopLevelLocked(window);
        if (sizeChanged) {
            // The surface is resized with the class background, or black when the class has none.
            record->surface->Resize(Size{rect.Width(), rect.Height()}, record->cls->cls.background.value_or(kBlack));
            const std::uint32_t style = record->cls->cls.style;
            if ((style & (CS_HREDRAW | CS_VREDRAW)) != 0) {
                InvalidateLocked(*record, Rect{0, 0, rect.Width(), rect.Height()}, true);
            } else {
                // Without CS_HREDRAW or CS_VREDRAW only the newly exposed strips repaint. Growing
                // from 100×50 to 150×80 invalidates {100,0,150,80} and {0,50,150,80}.
                InvalidateLocked(*record, Rect{old.Width(), 0, rect.Width(), rect.Height()}, true);
                InvalidateLocked(*record, Rect{0, old.Height(), rect.Width(), rect.Height()}, true);
            }
        }
        if ((flags & SWP_NOZORDER) == 0) MoveToTopLocked(*record);
    }
    if (topLevel) {
        // A top-level window is always re-placed on the display, even when its rectangle is
        // unchanged.
        Display().Placed(window, rect);
        if ((flags & SWP_NOZORDER) == 0) Display().Raised(window);
    }
    // WM_SIZE is sent synchronously, after the lock is released and the display is updated.
    if (sizeChanged) Send(window, WM_SIZE, 0, MakeLParam(rect.Width(), rect.Height()));
    // When both SWP_SHOWWINDOW and SWP_HIDEWINDOW are set, the show wins.
    if ((flags & SWP_SHOWWINDOW) != 0) {
        Show(window, (flags & SWP_NOACTIVATE) != 0 ? SW_SHOWNOACTIVATE : SW_SHOW);
    } else if ((flags & SWP_HIDEWINDOW) != 0) {
        Show(window, SW_HIDE);
    }
    if (!topLevel && top != Window::None) Display().Changed(top);
    return true;
}

// Unlike Show and SetPos, any thread may raise the window.
bool WindowManager::Raise(Window window) {
    bool topLevel = false;
    Window top = Window::None;
    {
        std::lock_guard lock(mutex_);
        WindowRecord* record = Find(window);
        if (record == nullptr) return false;
        topLevel = record->parent == Window::None;
        MoveToTopLocked(*record);
        top = TopLevelLocked(window);
    }
    if (topLevel) {
        Display().Raised(window);
    } else {
        Display().Changed(top);
    }
    return true;
}

bool WindowManager::Embed(Window window, std::uint64_t foreignParent) {
    Rect rect;
    {
        const ThreadId self = SelfId();
        std::lock_guard lock(mutex_);
        WindowRecord* record = Find(window);
        // Only the owning thread may embed one of its top-level windows, and only into a nonzero
        // foreign window.
        if (record == nullptr || record->thread != self || record->parent != Window::None || foreignParent == 0) {
            return false;
        }
        record->foreignParent = foreignParent;
        rect = record->rect;
    }
    Display().Embedded(window, foreignParent, rect);
    return true;
}

std::uint64_t WindowManager::ForeignParent(Window window) {
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(window);
    return record == nullptr ? 0 : record->foreignParent;
}

void WindowManager::MoveToTopLocked(const WindowRecord& record) {
    std::vector<Window>& siblings =
        record.parent == Window::None ? topLevels_ : Find(record.parent)->children;
    std::erase(siblings, record.handle);
    // The last entry is the topmost, so moving a window to the end raises it.
    siblings.push_back(record.handle);
}

// --- painting -------------------------------------------------------------

void WindowManager::InvalidateLocked(WindowRecord& record, const Rect& rect, bool erase) {
    // Clipped to the client area: in a 100×50 client, {80,40,200,90} becomes {80,40,100,50}. The
    // invalid area stays one bounding rectangle, and erase stays set until it is taken.
    const Rect clipped = rect.Intersect(Rect{0, 0, record.rect.Width(), record.rect.Height()});
    if (clipped.IsEmpty()) return;
    record.invalid = record.invalid.Union(clipped);
    record.erase = record.erase || erase;
    auto q = queues_.find(record.thread);
    // Wakes the owner thread's queue, so that its loop can find the paint through TakePaint.
    if (q != queues_.end()) q->second->Wake();
}

bool WindowManager::Invalidate(Window window, std::optional<Rect> rect, bool erase) {
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(window);
    if (record == nullptr) return false;
    // With no rectangle, the whole client area is invalidated.
    InvalidateLocked(*record, rect.value_or(Rect{0, 0, record->rect.Width(), record->rect.Height()}), erase);
    return true;
}

bool WindowManager::Validate(Window window) {
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(window);
    if (record == nullptr) return false;
    record->invalid = Rect{};
    record->erase = false;
    return true;
}

Rect WindowManager::TakeInvalid(Window window, bool& erase, std::optional<Color>& background) {
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(window);
    // The outputs are reset first, so they are defined even when the window does not exist.
    erase = false;
    background.reset();
    if (record == nullptr) return Rect{};
    const Rect invalid = record->invalid;
    erase = record->erase;
    background = record->cls->cls.background;
    record->invalid = Rect{};
    record->erase = false;
    return invalid;
}

bool WindowManager::Update(Window window) {
    {
        std::lock_guard lock(mutex_);
        WindowRecord* record = Find(window);
        // Returns true whenever the window exists, including when there is nothing to paint; false
        // only for a missing window.
        if (record == nullptr || record->invalid.IsEmpty() || !IsVisibleLocked(*record)) return record != nullptr;
    }
    // WM_PAINT is sent directly, without waiting for the queue.
    Send(window, WM_PAINT, 0, 0);
    return true;
}

// WM_PAINT is never queued; it is made on request while an area stays invalid. Which window comes
// first follows the unordered table's iteration order.
bool WindowManager::TakePaint(Message& message) {
    const ThreadId self = SelfId();
    std::lock_guard lock(mutex_);
    for (auto& [handle, record] : windows_) {
        if (record.thread == self && !record.destroying && !record.invalid.IsEmpty() && IsVisibleLocked(record)) {
            message = Message{record.handle, WM_PAINT, 0, 0, TickCount()};
            return true;
        }
    }
    return false;
}

void WindowManager::CollectLayersLocked(const WindowRecord& record, Point offset, Rect clip,
                                        std::vector<Layer>& layers) {
    // The clip is kept in the root's client coordinates and narrows at each level. A window
    // clipped to nothing contributes no layer, and neither do its descendants.
    clip = clip.Intersect(Rect::FromSize(offset.x, offset.y, record.rect.Width(), record.rect.Height()));
    if (clip.IsEmpty()) return;
    layers.push_back(Layer{record.surface, offset, clip});
    // Children follow their parent bottom to top, so later layers lie above earlier ones; hidden
    // children and their subtrees are skipped.
    for (Window c : record.children) {
        const WindowRecord* child = Find(c);
        if (child == nullptr || !child->visible) continue;
        CollectLayersLocked(*child, Point{offset.x + child->rect.left, offset.y + child->rect.top}, clip, layers);
    }
}

std::vector<WindowManager::Layer> WindowManager::LayersOf(Window window) {
    std::vector<Layer> layers;
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(window);
    if (record != nullptr) {
        CollectLayersLocked(*record, Point{}, Rect{0, 0, record->rect.Width(), record->rect.Height()}, layers);
    }
    return layers;
}

Bitmap WindowManager::Compose(Window window) {
    const std::vector<Layer> layers = LayersOf(window);
    if (layers.empty()) return Bitmap();
    // The first layer is the root's own, so the output is the root's client size; 3 bytes per
    // pixel.
    Bitmap out(layers.front().clip.Width(), layers.front().clip.Height());
    for (const Layer& layer : layers) {
        layer.surface->WithPixels([&](Bitmap& pixels, const Rect& bounds) {
            const Rect area = layer.clip.Intersect(bounds.Offset(layer.offset.x, layer.offset.y));
            for (int y = area.top; y < area.bottom; ++y) {
                // Translates back into surface coordinates: for a layer at offset (10,20), output
                // row 25 reads surface row 5, starting at column area.left-10.
                const std::uint8_t* from = pixels.Row(y - layer.offset.y) + (area.left - layer.offset.x) * 3;
                std::copy(from, from + area.Width() * 3, out.Row(y) + area.left * 3);
            }
        });
    }
    return out;
}

// --- focus and cursor -----------------------------------------------------

Window WindowManager::SetFocus(Window window) {
    const ThreadId self = SelfId();
    Window old;
    {
        std::lock_guard lock(mutex_);
        // None clears the focus. Any other window must be a live window of the calling thread,
        // otherwise the call refuses and returns None.
        if (window != Window::None) {
            WindowRecord* record = Find(window);
            if (record == nullptr || record->thread != self || record->destroying) return Window::None;
        }
        auto it = focus_.find(self);
        old = it == focus_.end() ? Window::None : it->second;
        // Setting the current focus again sends no messages.
        if (old == window) return old;
        focus_[self] = window;
    }
    // Each message's wParam carries the other window; WM_KILLFOCUS goes before WM_SETFOCUS, with
    // no lock held.
    if (old != Window::None) Send(old, WM_KILLFOCUS, static_cast<WParam>(window), 0);
    if (window != Window::None) Send(window, WM_SETFOCUS, static_cast<WParam>(old), 0);
    return old;
}

Window WindowManager::Focus() {
    const ThreadId self = SelfId();
    std::lock_guard lock(mutex_);
    auto it = focus_.find(self);
    return it == focus_.end() ? Window::None : it->second;
}

void WindowManager::SetCursor(Cursor cursor) {
    Window top;
    {
        std::lock_guard lock(mutex_);
        // One cursor for the whole process. The display hears of it only for the top-level window
        // that the pointer last moved over, which MouseInput records.
        cursor_ = cursor;
        top = cursorWindow_;
    }
    if (top != Window::None) Display().CursorChanged(top, cursor);
}

Cursor WindowManager::CurrentCursor() {
    std::lock_guard lock(mutex_);
    return cursor_;
}

}  // namespace platform::ui
