/*
 * Keeps the process-wide registry: the class table, window records keyed by handle, per-thread
 * queues and focus, all guarded by one mutex_, with the back end chosen once on first use.
 * CurrentQueue makes a queue lazily and ties it to a thread_local registration; when that thread
 * ends, its windows are destroyed and its queue is closed. Lookups take mutex_ and call the Locked
 * helpers, which expect it to be held. Calls that reach a procedure release the lock first, and a
 * procedure is resolved only for its owner thread.
 */
#include "platform/ui/window_manager.h"

#include "platform/base/debug_output.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/x11_backend.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform::ui {
namespace {

// Ids start at 1, so 0 can mean no thread, as ThreadOf returns for unknown handles.
std::atomic<ThreadId> g_nextThreadId{1};

// Ties a thread's queue to the thread's life: when the thread ends, the
// windows it still owns are destroyed and its queue is closed.
struct ThreadRegistration {
    ThreadId id = g_nextThreadId.fetch_add(1);
    bool hasQueue = false;
    ~ThreadRegistration() {
        // Only a thread that made a queue triggers the cleanup.
        if (hasQueue) WindowManager::Instance().ThreadEnded(id);
    }
};

ThreadRegistration& CurrentThread() {
    thread_local ThreadRegistration registration;
    return registration;
}

// Ends the back end's threads before the process's static objects go.
struct BackendShutdown {
    // Constructed after the manager in Instance, so at exit its destructor stops the back end's
    // threads while the never-deleted manager still exists.
    ~BackendShutdown() { WindowManager::Instance().StopBackend(); }
};

}  // namespace

WindowManager& WindowManager::Instance() {
    // Never destroyed: windows and queues may be used by other static
    // objects' destructors and by threads still running at exit.
    static WindowManager* instance = [] {
        auto* manager = new WindowManager();
        manager->ChooseBackend();
        return manager;
    }();
    static BackendShutdown shutdown;
    return *instance;
}

ThreadId WindowManager::SelfId() { return CurrentThread().id; }

WindowManager::WindowManager() : headless_(std::make_unique<HeadlessBackend>()) {
    backend_ = headless_.get();
}

void WindowManager::ChooseBackend() {
    const char* choice = std::getenv("KVD_UI");
    // KVD_UI set to "headless" forces the headless back end; otherwise X11 is tried only when
    // DISPLAY is non-empty.
    if (choice != nullptr && std::strcmp(choice, "headless") == 0) return;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return;
    display_ = MakeX11Backend(*this);
    if (display_) {
        // Only a back end that was made replaces the headless one; on failure the headless one
        // stays in use.
        backend_ = display_.get();
    } else {
        DebugOutput(std::string("ui: cannot use the display ") + display + "; running headless");
    }
}

HeadlessBackend* WindowManager::Headless() {
    // Null while a display back end is in use.
    return backend_.load() == headless_.get() ? headless_.get() : nullptr;
}

void WindowManager::StopBackend() {
    // Swapping in the headless back end first means a second call finds headless and stops nothing
    // twice.
    DisplayBackend* current = backend_.exchange(headless_.get());
    if (current != headless_.get()) current->Stop();
}

std::shared_ptr<ThreadQueue> WindowManager::CurrentQueue() {
    ThreadRegistration& thread = CurrentThread();
    std::lock_guard lock(mutex_);
    auto& queue = queues_[thread.id];
    if (!queue) {
        queue = std::make_shared<ThreadQueue>(thread.id);
        // Marks the thread so that its registration's destructor runs ThreadEnded.
        thread.hasQueue = true;
    }
    return queue;
}

std::shared_ptr<ThreadQueue> WindowManager::QueueOf(ThreadId thread) {
    std::lock_guard lock(mutex_);
    auto it = queues_.find(thread);
    return it == queues_.end() ? nullptr : it->second;
}

std::shared_ptr<ThreadQueue> WindowManager::QueueOfWindow(Window window) {
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(window);
    if (record == nullptr) return nullptr;
    auto it = queues_.find(record->thread);
    // Null when the owner thread has no queue yet.
    return it == queues_.end() ? nullptr : it->second;
}

void WindowManager::ThreadEnded(ThreadId thread) {
    // Handles are collected under the lock and destroyed after releasing it, because destroying
    // sends messages and no lock is held while a procedure runs.
    std::vector<Window> remaining;
    {
        std::lock_guard lock(mutex_);
        for (Window w : topLevels_) {
            if (windows_.at(static_cast<std::uint32_t>(w)).thread == thread) remaining.push_back(w);
        }
        for (auto& [handle, record] : windows_) {
            // Children are collected too, for those under another thread's top-level window; a
            // child already destroyed with its own top-level just makes Destroy return false.
            if (record.thread == thread && record.parent != Window::None) remaining.push_back(record.handle);
        }
    }
    for (Window w : remaining) Destroy(w);
    std::lock_guard lock(mutex_);
    auto it = queues_.find(thread);
    if (it != queues_.end()) {
        // Closing makes later posts fail for anyone still holding this queue's shared_ptr.
        it->second->Close();
        queues_.erase(it);
    }
    focus_.erase(thread);
}

// --- classes -------------------------------------------------------------

std::uint32_t WindowManager::RegisterClass(const WindowClass& windowClass) {
    std::lock_guard lock(mutex_);
    auto& slot = classes_[windowClass.name];
    // operator[] has already inserted an empty slot for a new name, so only a filled slot means
    // the name is taken.
    if (slot) return ERROR_CLASS_ALREADY_EXISTS;
    slot = std::make_shared<ClassRecord>(ClassRecord{windowClass, 0});
    return 0;
}

std::uint32_t WindowManager::UnregisterClass(std::string_view name) {
    std::lock_guard lock(mutex_);
    auto it = classes_.find(std::string(name));
    if (it == classes_.end()) return ERROR_CLASS_DOES_NOT_EXIST;
    // A class stays while any window of it exists.
    if (it->second->windows > 0) return ERROR_CLASS_HAS_WINDOWS;
    classes_.erase(it);
    return 0;
}

bool WindowManager::SetClassBackground(Window window, std::optional<Color> background) {
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(window);
    if (record == nullptr) return false;
    // Changes the shared class record, so every window of the class is affected.
    record->cls->cls.background = background;
    return true;
}

// --- lookup ---------------------------------------------------------------

WindowManager::WindowRecord* WindowManager::Find(Window window) {
    auto it = windows_.find(static_cast<std::uint32_t>(window));
    return it == windows_.end() ? nullptr : &it->second;
}

bool WindowManager::Exists(Window window) {
    std::lock_guard lock(mutex_);
    return Find(window) != nullptr;
}

std::size_t WindowManager::Count() {
    std::lock_guard lock(mutex_);
    return windows_.size();
}

bool WindowManager::IsVisibleLocked(const WindowRecord& record) {
    const WindowRecord* current = &record;
    while (current != nullptr) {
        if (!current->visible) return false;
        // An unknown parent ends the walk, and the window counts as visible.
        current = current->parent == Window::None ? nullptr : Find(current->parent);
    }
    return true;
}

bool WindowManager::IsVisible(Window window) {
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(window);
    return record != nullptr && IsVisibleLocked(*record);
}

Window WindowManager::TopLevelLocked(Window window) {
    WindowRecord* record = Find(window);
    while (record != nullptr && record->parent != Window::None) {
        window = record->parent;
        record = Find(window);
    }
    // None when any link of the parent chain is missing.
    return record == nullptr ? Window::None : window;
}

bool WindowManager::InTreeLocked(Window window, Window root) {
    while (window != Window::None) {
        if (window == root) return true;
        WindowRecord* record = Find(window);
        if (record == nullptr) return false;
        window = record->parent;
    }
    return false;
}

Window WindowManager::Parent(Window window) {
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(window);
    return record == nullptr ? Window::None : record->parent;
}

ThreadId WindowManager::ThreadOf(Window window) {
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(window);
    return record == nullptr ? 0 : record->thread;
}

bool WindowManager::OnOwnerThread(Window window) {
    const ThreadId self = SelfId();
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(window);
    return record != nullptr && record->thread == self;
}

Rect WindowManager::ClientRect(Window window) {
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(window);
    return record == nullptr ? Rect{} : Rect{0, 0, record->rect.Width(), record->rect.Height()};
}

Rect WindowManager::WindowRect(Window window) {
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(window);
    if (record == nullptr) return Rect{};
    Rect rect = record->rect;
    for (WindowRecord* p = Find(record->parent); p != nullptr; p = Find(p->parent)) {
        // A child at (5, 5) in a top-level window at (100, 50) gives (105, 55).
        rect = rect.Offset(p->rect.left, p->rect.top);
    }
    return rect;
}

bool WindowManager::SetUserData(Window window, void* data) {
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(window);
    if (record == nullptr) return false;
    record->userData = data;
    return true;
}

void* WindowManager::UserData(Window window) {
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(window);
    return record == nullptr ? nullptr : record->userData;
}

bool WindowManager::Enable(Window window, bool enable) {
    bool wasDisabled = false;
    {
        std::lock_guard lock(mutex_);
        WindowRecord* record = Find(window);
        if (record == nullptr) return false;
        wasDisabled = record->disabled;
        record->disabled = !enable;
        // Without a change nothing is invalidated or sent; the result is always the previous
        // disabled state.
        if (wasDisabled == !enable) return wasDisabled;
        InvalidateLocked(*record, Rect{0, 0, record->rect.Width(), record->rect.Height()}, true);
        // Disabling drops the capture when the window or one of its descendants holds it.
        if (!enable && InTreeLocked(capture_, window)) capture_ = Window::None;
    }
    // Sent after the lock is released, since the procedure may call back into the manager.
    Send(window, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

bool WindowManager::IsEnabled(Window window) {
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(window);
    return record != nullptr && !record->disabled;
}

int WindowManager::IdOf(Window window) {
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(window);
    return record == nullptr ? 0 : record->id;
}

Window WindowManager::ChildWithId(Window parent, int id) {
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(parent);
    if (record == nullptr) return Window::None;
    for (Window child : record->children) {
        const WindowRecord* c = Find(child);
        // Children being destroyed are not found by id.
        if (c != nullptr && !c->destroying && c->id == id) return child;
    }
    return Window::None;
}

std::shared_ptr<Surface> WindowManager::SurfaceOf(Window window) {
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(window);
    return record == nullptr ? nullptr : record->surface;
}

void WindowManager::SurfaceChanged(Window window) {
    Window top;
    {
        std::lock_guard lock(mutex_);
        top = TopLevelLocked(window);
    }
    // The display is told about the top-level window, outside the lock.
    if (top != Window::None) Display().Changed(top);
}

WindowProc WindowManager::ProcFor(Window window) {
    const ThreadId self = SelfId();
    std::lock_guard lock(mutex_);
    WindowRecord* record = Find(window);
    // An empty procedure for other threads makes Send drop the message.
    if (record == nullptr || record->thread != self) return {};
    return record->proc;
}

LResult WindowManager::Send(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
    WindowProc proc = ProcFor(window);
    if (!proc) {
        if (Exists(window)) DebugOutput("ui: SendMessage to a window of another thread was dropped");
        return 0;
    }
    return proc(window, message, wParam, lParam);
}

}  // namespace platform::ui
