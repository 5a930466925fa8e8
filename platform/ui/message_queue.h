#pragma once
// One message queue per thread, made at the thread's first call to any
// function of this header or to CreateWindow, and removed (with the windows
// the thread still owns) when the thread ends.
//
// GetMessage and PeekMessage return, in this order: posted messages (window
// and thread messages, and input, first in first out; a pointer move joins
// the move to the same window still waiting unless a click or key came after
// it, so moves do not pile up behind a busy thread), then WM_QUIT once
// PostQuitMessage was called, then WM_PAINT for a visible window of the
// thread with an invalid area, then WM_TIMER for a timer that is due. Timers
// read the process tick (platform::TickCount), so a test drives them with
// platform::FakeTime and PeekMessage.

#include "platform/ui/messages.h"
#include "platform/ui/window.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::ui {

using ThreadId = std::uint32_t;

struct Message {
    Window window = Window::None;  // None for thread messages and WM_QUIT
    std::uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    std::uint32_t time = 0;        // tick when posted
};

// A small number naming the calling thread within the process (never 0).
ThreadId GetCurrentThreadId();

// Waits for the next message. False when it is WM_QUIT (also stored).
bool GetMessage(Message& message);
// GetMessage for a loop run inside the thread's own (a modal dialog, a
// menu, a message box): at WM_QUIT it posts the quit request again, so that
// the thread's own loop still ends on it, and returns false.
bool GetNestedMessage(Message& message);
// The next message without waiting; false when there is none. With remove
// false it stays in the queue (WM_PAINT and WM_TIMER are made again anyway).
bool PeekMessage(Message& message, bool remove = true);
// Calls the procedure of the message's window on this thread; 0 for thread
// messages and windows that are gone.
LResult DispatchMessage(const Message& message);

// Any thread. Appends to the queue of the window's owner and wakes it. False
// when the window does not exist.
bool PostMessage(Window window, std::uint32_t message, WParam wParam = 0, LParam lParam = 0);
// Any thread. A message without window to the thread's queue; false when the
// thread has no queue.
bool PostThreadMessage(ThreadId thread, std::uint32_t message, WParam wParam = 0, LParam lParam = 0);
// Makes the calling thread's GetMessage return false once its posted messages
// are taken.
void PostQuitMessage(int exitCode);

// Any thread. A message number (0xC000 to 0xFFFF) unique to the name within
// the process, the same for every call with that name; 0 for an empty name.
std::uint32_t RegisterWindowMessage(std::string_view name);

// Owner thread. Makes WM_TIMER (wParam = id) every `elapseMs` for the window;
// a second call with the same id restarts it. With Window::None the timer
// belongs to the thread and the result is a new id. 0 on failure.
std::uintptr_t SetTimer(Window window, std::uintptr_t id, std::uint32_t elapseMs);
bool KillTimer(Window window, std::uintptr_t id);

// For a thread that runs another event loop (GLib's) instead of GetMessage:
// a descriptor of the calling thread's queue that becomes readable when a
// message may be waiting (-1 when none can be made); ClearQueueWake reads it
// empty, before the loop takes the messages with PeekMessage. And the
// milliseconds until the thread's next timer is due; nothing without timers.
int QueueWakeDescriptor();
void ClearQueueWake();
std::optional<std::uint32_t> NextQueueTimerMs();

}  // namespace platform::ui
