#pragma once
// Posting messages to other processes of the same user, and finding their
// windows: the sending side of the ipc stand-in. Posts never wait: like a
// posted message they are queued at the receiver (MessagePort) or fail.
// Any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ipc {

// A window of another (or this) process, found by its class name.
struct WindowAddress {
    std::string className;
    long processId = 0;
    bool operator==(const WindowAddress&) const = default;
};

// A window of class `className` whose port takes messages now; of several,
// the one of the lowest process id. None when there is none, or when the
// name is not a safe name.
std::optional<WindowAddress> FindWindow(std::string_view className);

// Queues a message at the window's or the process's thread port. False when
// the port is gone, its queue is full, or there is no runtime folder.
bool PostMessage(const WindowAddress& window, uint32_t message, uint64_t wParam = 0, int64_t lParam = 0);
bool PostThreadMessage(long processId, uint32_t message, uint64_t wParam = 0, int64_t lParam = 0);

// Waits, at most timeoutMs of real time, until the thread port of
// `processId` takes messages (a started program has made its queue). Wakes
// on the folder's changes (inotify) rather than by polling.
bool WaitForThreadPort(long processId, uint32_t timeoutMs);

}  // namespace platform::ipc
