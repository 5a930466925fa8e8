#pragma once
// The message queue of one thread: posted messages, the quit request and
// timers. WM_PAINT is not kept here; WindowManager makes it from the
// windows' invalid areas. Posting and waking are safe from any thread; the
// rest is called by the owning thread.

#include "platform/base/file_descriptor.h"
#include "platform/ui/message_queue.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::ui {

class ThreadQueue {
public:
    explicit ThreadQueue(ThreadId id) : id_(id) {}
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    ThreadId Id() const { return id_; }

    // False when the queue is closed (the message is dropped).
    bool Post(const Message& message);
    // A WM_MOUSEMOVE from the pointer. When the last button or key input
    // still waiting is a move to the same window, that move takes this
    // one's position, buttons and time instead of a second one being
    // queued: a busy thread finds one move with the latest position, not
    // one per motion event, and a move never passes a click or a key.
    bool PostMouseMove(const Message& move);
    // Wakes a waiting GetMessage without a message (an invalidation).
    void Wake();
    void Quit(int exitCode);
    // Drops the queue: later posts fail.
    void Close();

    // The next posted message, else WM_QUIT when asked for.
    bool TakePosted(Message& message, bool remove);
    // A due timer's WM_TIMER; with remove its period starts again.
    bool TakeDueTimer(Message& message, bool remove);

    std::uintptr_t SetTimer(Window window, std::uintptr_t id, std::uint32_t elapseMs);
    bool KillTimer(Window window, std::uintptr_t id);
    void KillTimersOf(Window window);

    // A counter that every post and wake moves; read it before looking for
    // messages and pass it to WaitForWake, so that nothing in between is lost.
    std::uint64_t WakeCount() const;
    // Waits until the counter differs from `seen` or the next timer is due.
    void WaitForWake(std::uint64_t seen);

    // For a thread that waits in another loop (GLib's): a descriptor that
    // becomes readable at every post and wake from now on (made on the
    // first call, -1 when it cannot be made; the queue owns it), and
    // ClearWakeDescriptor to read it empty before taking messages.
    int WakeDescriptor();
    void ClearWakeDescriptor();
    // Milliseconds until the next timer is due (0: due now); nothing
    // without timers.
    std::optional<std::uint32_t> NextTimerDueMs() const;

private:
    // Queues `message`; with `joinWaitingMove` a move joins the waiting one
    // (PostMouseMove) instead.
    bool Enqueue(const Message& message, bool joinWaitingMove);
    // Called with mutex_ held: gives the last waiting input, when it is a
    // move to the same window, `move`'s position, buttons and time; false
    // when there is none such.
    bool JoinWaitingMoveLocked(const Message& move);
    // With mutex_ held: after each wake; the time to the next timer
    // (UINT32_MAX without timers).
    void SignalLocked();
    std::uint32_t MsToNextTimerLocked() const;

    struct Timer {
        Window window;
        std::uintptr_t id;
        std::uint32_t elapse;
        std::uint32_t start;
    };

    const ThreadId id_;
    mutable std::mutex mutex_;
    std::condition_variable woken_;
    std::deque<Message> posted_;
    std::vector<Timer> timers_;
    std::uint64_t wakes_ = 0;
    bool quit_ = false;
    int exitCode_ = 0;
    bool closed_ = false;
    std::uintptr_t nextThreadTimer_ = 1;
    FileDescriptor wakeDescriptor_;
};

}  // namespace platform::ui
