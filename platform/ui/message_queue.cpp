/*
 * Thin functions over the WindowManager singleton and the calling thread's ThreadQueue, fetched on
 * each call. NextMessage produces GetMessage and PeekMessage results in the order posted, paint,
 * then timer, and blocks only when asked to wait. Posting functions find the target queue by
 * window or thread and fail when there is none. Timer and wake functions always act on the calling
 * thread's queue.
 */
#include "platform/ui/message_queue.h"

#include "platform/base/tick.h"
#include "platform/ui/window_manager.h"

#include <map>
#include <mutex>
#include <string>

namespace platform::ui {
namespace {

WindowManager& Core() { return WindowManager::Instance(); }

bool NextMessage(Message& message, bool remove, bool wait) {
    WindowManager& core = Core();
    const std::shared_ptr<ThreadQueue> queue = core.CurrentQueue();
    for (;;) {
        // The wake count is read before the checks, so WaitForWake(seen) can notice a wake that
        // arrived while they ran.
        const std::uint64_t seen = queue->WakeCount();
        if (queue->TakePosted(message, remove)) return true;
        // Paint comes from the window manager rather than from the queue, after every posted
        // message.
        if (core.TakePaint(message)) return true;
        if (queue->TakeDueTimer(message, remove)) return true;
        if (!wait) return false;
        queue->WaitForWake(seen);
    }
}

}  // namespace

ThreadId GetCurrentThreadId() { return Core().CurrentQueue()->Id(); }

bool GetMessage(Message& message) {
    // While waiting, NextMessage only returns once it has a message, so its result is ignored.
    NextMessage(message, true, true);
    return message.message != WM_QUIT;
}

bool GetNestedMessage(Message& message) {
    if (GetMessage(message)) return true;
    // The exit code travels in wParam and is posted again for the thread's own loop.
    PostQuitMessage(static_cast<int>(message.wParam));
    return false;
}

bool PeekMessage(Message& message, bool remove) { return NextMessage(message, remove, false); }

LResult DispatchMessage(const Message& message) {
    // Thread messages have no procedure and dispatch to nothing.
    if (message.window == Window::None) return 0;
    WindowProc proc = Core().ProcFor(message.window);
    if (!proc) return 0;
    return proc(message.window, message.message, message.wParam, message.lParam);
}

bool PostMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
    std::shared_ptr<ThreadQueue> queue = Core().QueueOfWindow(window);
    return queue && queue->Post(Message{window, message, wParam, lParam, TickCount()});
}

bool PostThreadMessage(ThreadId thread, std::uint32_t message, WParam wParam, LParam lParam) {
    std::shared_ptr<ThreadQueue> queue = Core().QueueOf(thread);
    return queue && queue->Post(Message{Window::None, message, wParam, lParam, TickCount()});
}

void PostQuitMessage(int exitCode) { Core().CurrentQueue()->Quit(exitCode); }

int QueueWakeDescriptor() { return Core().CurrentQueue()->WakeDescriptor(); }
void ClearQueueWake() { Core().CurrentQueue()->ClearWakeDescriptor(); }
std::optional<std::uint32_t> NextQueueTimerMs() { return Core().CurrentQueue()->NextTimerDueMs(); }

std::uintptr_t SetTimer(Window window, std::uintptr_t id, std::uint32_t elapseMs) {
    std::shared_ptr<ThreadQueue> queue = Core().CurrentQueue();
    // A window's timer may only be set on the thread that owns the window; otherwise the result is
    // 0.
    if (window != Window::None && Core().ThreadOf(window) != queue->Id()) return 0;
    return queue->SetTimer(window, id, elapseMs);
}

std::uint32_t RegisterWindowMessage(std::string_view name) {
    // A function-level mutex and map make the numbering shared by every thread.
    static std::mutex mutex;
    static std::map<std::string, std::uint32_t, std::less<>> numbers;
    if (name.empty()) return 0;
    std::lock_guard lock(mutex);
    auto it = numbers.find(name);
    if (it != numbers.end()) return it->second;
    // Numbers are handed out in registration order, from 0xC000 upward. The 16385th distinct name
    // would get 0x10000, so it gets 0 instead.
    const auto number = static_cast<std::uint32_t>(0xC000 + numbers.size());
    if (number > 0xFFFF) return 0;
    numbers.emplace(std::string(name), number);
    return number;
}

// This only reaches the calling thread's timers.
bool KillTimer(Window window, std::uintptr_t id) { return Core().CurrentQueue()->KillTimer(window, id); }

}  // namespace platform::ui
