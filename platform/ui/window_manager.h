#pragma once
// The window core shared by every thread of the process: window classes, the
// window table and tree, the thread queues, focus, cursor, the paint and
// input routing, and the chosen back end. The public functions of window.h,
// message_queue.h, device_context.h and testing.h are thin calls into it.
//
// Locking: one mutex guards the table and tree; each ThreadQueue and Surface
// has its own, taken after it or alone. No lock is held while a window
// procedure or a back end runs.

#include "platform/ui/display_backend.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/surface.h"
#include "platform/ui/thread_queue.h"
#include "platform/ui/window.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::ui {

class HeadlessBackend;

class WindowManager {
public:
    static WindowManager& Instance();

    // The queue of the calling thread, made on first use.
    std::shared_ptr<ThreadQueue> CurrentQueue();
    std::shared_ptr<ThreadQueue> QueueOf(ThreadId thread);
    std::shared_ptr<ThreadQueue> QueueOfWindow(Window window);

    std::uint32_t RegisterClass(const WindowClass& windowClass);
    std::uint32_t UnregisterClass(std::string_view name);
    bool SetClassBackground(Window window, std::optional<Color> background);

    Window Create(const WindowParams& params);
    bool Destroy(Window window);
    bool Exists(Window window);
    // Windows of every thread that exist now.
    std::size_t Count();
    bool IsVisible(Window window);
    Window Parent(Window window);
    ThreadId ThreadOf(Window window);
    bool Show(Window window, int command);
    bool SetPos(Window window, const Rect& rect, std::uint32_t flags);
    bool Raise(Window window);
    bool Embed(Window window, std::uint64_t foreignParent);
    std::uint64_t ForeignParent(Window window);
    Rect ClientRect(Window window);
    Rect WindowRect(Window window);
    bool Invalidate(Window window, std::optional<Rect> rect, bool erase);
    bool Validate(Window window);
    // Takes and empties the invalid area; `erase` tells whether to erase
    // and `background` with what.
    Rect TakeInvalid(Window window, bool& erase, std::optional<Color>& background);
    bool Update(Window window);
    Window SetFocus(Window window);
    Window Focus();
    void SetCursor(Cursor cursor);
    Cursor CurrentCursor();
    bool SetUserData(Window window, void* data);
    void* UserData(Window window);
    // Enabled windows and their children take input; the result tells
    // whether the window was disabled before.
    bool Enable(Window window, bool enable);
    bool IsEnabled(Window window);
    // Mouse input of the window's top-level window goes to the window
    // until released (a control being dragged); None releases it.
    void SetCapture(Window window);
    Window Capture();
    // A child's control id, and the first child of `parent` with an id.
    int IdOf(Window window);
    Window ChildWithId(Window parent, int id);
    LResult Send(Window window, std::uint32_t message, WParam wParam, LParam lParam);
    // The procedure for dispatching on the calling thread; empty when the
    // window is gone or belongs to another thread.
    WindowProc ProcFor(Window window);

    // A window made by the calling thread with an invalid area, as WM_PAINT.
    bool TakePaint(Message& message);

    std::shared_ptr<Surface> SurfaceOf(Window window);
    // Something was drawn on the window's surface.
    void SurfaceChanged(Window window);

    // The window's surface and its visible descendants, for presenting and
    // for tests: offset of each surface from the window's client origin and
    // the part of the window it may cover.
    struct Layer {
        std::shared_ptr<Surface> surface;
        Point offset;
        Rect clip;
    };
    std::vector<Layer> LayersOf(Window window);
    Bitmap Compose(Window window);

    // Input from the back end or the test API, in a top-level window's
    // client coordinates.
    enum class MouseAction { Move, Down, Up };
    void MouseInput(Window topLevel, Point position, MouseAction action, bool right);
    void KeyInput(Window topLevel, std::uint32_t virtualKey, bool down);
    // A typed character (a Unicode code point), to where keys go.
    void CharInput(Window topLevel, char32_t character);
    // The display changed a top-level window's place or size.
    void TopLevelPlaced(Window topLevel, const Rect& rect);
    // The user asked the display to close a top-level window.
    void CloseRequested(Window topLevel);

    DisplayBackend& Display() { return *backend_.load(); }
    HeadlessBackend* Headless();
    // At process exit: ends the back end's threads; headless from then on.
    void StopBackend();

    // Called when a thread with a queue ends.
    void ThreadEnded(ThreadId thread);

private:
    struct ClassRecord {
        WindowClass cls;
        int windows = 0;
    };
    struct WindowRecord {
        Window handle = Window::None;
        ThreadId thread = 0;
        std::shared_ptr<ClassRecord> cls;
        WindowProc proc;
        std::string title;
        std::uint32_t style = 0;
        Window parent = Window::None;
        Window owner = Window::None;
        std::uint64_t foreignParent = 0;  // embedded top-level: the foreign window
        std::vector<Window> children;  // bottom to top
        Rect rect;
        bool visible = false;
        bool destroying = false;
        Rect invalid;
        bool erase = false;
        void* userData = nullptr;
        std::shared_ptr<Surface> surface;
        int id = 0;             // a child's control id
        bool disabled = false;  // takes no input, nor do its children
    };
    struct LastClick {
        Window window = Window::None;
        bool right = false;
        std::uint32_t tick = 0;
        Point position;
    };

    WindowManager();
    void ChooseBackend();
    static ThreadId SelfId();

    // Called with mutex_ held.
    WindowRecord* Find(Window window);
    bool IsVisibleLocked(const WindowRecord& record);
    Window TopLevelLocked(Window window);
    bool InTreeLocked(Window window, Window root);
    // The window or one of its ancestors is disabled.
    bool InputBlockedLocked(Window window);
    // Where keys and characters for the top-level window go: its thread's
    // focus window when that lies in its tree, else itself; None when
    // input is blocked there.
    Window KeyTargetLocked(Window topLevel);
    Window HitTestLocked(Window topLevel, Point& position);
    void CollectLayersLocked(const WindowRecord& record, Point offset, Rect clip, std::vector<Layer>& layers);
    void InvalidateLocked(WindowRecord& record, const Rect& rect, bool erase);
    // Puts the window above its siblings (children of its parent, or the
    // top-level windows).
    void MoveToTopLocked(const WindowRecord& record);

    bool OnOwnerThread(Window window);
    void RemoveRecord(Window window);
    void PostInput(Window window, std::uint32_t message, WParam wParam, LParam lParam);

    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<ClassRecord>> classes_;
    std::unordered_map<std::uint32_t, WindowRecord> windows_;
    std::vector<Window> topLevels_;  // bottom to top
    std::unordered_map<ThreadId, std::shared_ptr<ThreadQueue>> queues_;
    std::unordered_map<ThreadId, Window> focus_;
    std::uint32_t nextHandle_ = 1;
    LastClick lastClick_;
    WParam buttons_ = 0;
    Cursor cursor_ = Cursor::None;
    Window cursorWindow_ = Window::None;
    Window capture_ = Window::None;

    std::atomic<DisplayBackend*> backend_{nullptr};
    std::unique_ptr<HeadlessBackend> headless_;
    std::unique_ptr<DisplayBackend> display_;
};

}  // namespace platform::ui
