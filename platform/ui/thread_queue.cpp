/*
 * A per-thread queue of posted messages, a pending quit and timers, all under one mutex. Enqueue,
 * Wake, Quit and SetTimer each raise the wake counter, write the eventfd if one exists and notify
 * the condition variable. A consumer can block in WaitForWake or poll the descriptor. TakePosted
 * returns posted messages first and then a WM_QUIT made on the spot, while TakeDueTimer returns
 * timers that are due. Close refuses later posts and drops what is waiting.
 */
#include "platform/ui/thread_queue.h"

#include "platform/base/tick.h"
#include "platform/ui/messages.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace platform::ui {
namespace {

// Messages that come from the mouse or the keyboard.
bool IsPointerOrKeyInput(std::uint32_t message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

}  // namespace

bool ThreadQueue::Post(const Message& message) { return Enqueue(message, false); }

bool ThreadQueue::PostMouseMove(const Message& move) { return Enqueue(move, true); }

// With joinWaitingMove set, a mouse move may overwrite the newest queued input message instead of
// being added, so bursts of moves collapse into one.
bool ThreadQueue::Enqueue(const Message& message, bool joinWaitingMove) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        // The wake is counted and signalled even when the move merged into an existing message.
        if (!joinWaitingMove || !JoinWaitingMoveLocked(message)) posted_.push_back(message);
        ++wakes_;
        SignalLocked();
    }
    // Notifying after the lock is released keeps a woken waiter from blocking at once on the
    // mutex.
    woken_.notify_all();
    return true;
}

bool ThreadQueue::JoinWaitingMoveLocked(const Message& move) {
    // The search starts at the newest message for the last keyboard or mouse message, so later
    // non-input messages do not stop a merge. With [MOUSEMOVE w, KEYDOWN w] queued, a new move for
    // w is appended, which keeps the order of input.
    auto lastInput = std::find_if(posted_.rbegin(), posted_.rend(),
                                  [](const Message& m) { return IsPointerOrKeyInput(m.message); });
    if (lastInput == posted_.rend() || lastInput->message != WM_MOUSEMOVE || lastInput->window != move.window) {
        return false;
    }
    lastInput->wParam = move.wParam;
    lastInput->lParam = move.lParam;
    lastInput->time = move.time;
    return true;
}

void ThreadQueue::Wake() {
    {
        std::lock_guard lock(mutex_);
        ++wakes_;
        SignalLocked();
    }
    woken_.notify_all();
}

// Posted messages stay queued, and TakePosted gives WM_QUIT only once they are drained.
void ThreadQueue::Quit(int exitCode) {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        exitCode_ = exitCode;
        ++wakes_;
        SignalLocked();
    }
    woken_.notify_all();
}

// After Close, Post returns false and SetTimer returns 0, but a pending quit is kept.
void ThreadQueue::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    posted_.clear();
    timers_.clear();
}

bool ThreadQueue::TakePosted(Message& message, bool remove) {
    std::lock_guard lock(mutex_);
    if (!posted_.empty()) {
        message = posted_.front();
        if (remove) posted_.pop_front();
        return true;
    }
    if (quit_) {
        message = Message{Window::None, WM_QUIT, static_cast<WParam>(exitCode_), 0, TickCount()};
        // When remove is false, the quit stays pending for the next take.
        if (remove) quit_ = false;
        return true;
    }
    return false;
}

bool ThreadQueue::TakeDueTimer(Message& message, bool remove) {
    std::lock_guard lock(mutex_);
    const std::uint32_t now = TickCount();
    // This returns the first due timer in vector order. Taking it restarts its period from now, so
    // missed periods do not pile up. For example, with elapse 100, start 1000 and now 1250, one
    // WM_TIMER is produced and start becomes 1250.
    for (Timer& timer : timers_) {
        // Unsigned differences keep working across the wrap of the tick.
        if (now - timer.start >= timer.elapse) {
            message = Message{timer.window, WM_TIMER, timer.id, 0, now};
            if (remove) timer.start = now;
            return true;
        }
    }
    return false;
}

std::uintptr_t ThreadQueue::SetTimer(Window window, std::uintptr_t id, std::uint32_t elapseMs) {
    std::lock_guard lock(mutex_);
    if (closed_) return 0;
    // Thread timers (no window) ignore the given id and get a fresh one. Window timers keep the
    // caller's id, and repeating a window and id resets that timer's period and start.
    if (window == Window::None) id = nextThreadTimer_++;
    const std::uint32_t now = TickCount();
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it != timers_.end()) {
        it->elapse = elapseMs;
        it->start = now;
    } else {
        timers_.push_back(Timer{window, id, elapseMs, now});
    }
    // The wake lets a waiter recompute its timeout to include the new timer.
    ++wakes_;
    SignalLocked();
    woken_.notify_all();
    return id;
}

bool ThreadQueue::KillTimer(Window window, std::uintptr_t id) {
    std::lock_guard lock(mutex_);
    const auto before = timers_.size();
    std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; });
    return timers_.size() != before;
}

void ThreadQueue::KillTimersOf(Window window) {
    std::lock_guard lock(mutex_);
    std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
}

void ThreadQueue::SignalLocked() {
    if (!wakeDescriptor_.Valid()) return;
    const std::uint64_t one = 1;
    // Non-blocking: a counter already full still reads as readable.
    [[maybe_unused]] const ssize_t written = ::write(wakeDescriptor_.Get(), &one, sizeof one);
}

int ThreadQueue::WakeDescriptor() {
    std::lock_guard lock(mutex_);
    if (!wakeDescriptor_.Valid()) {
        // The descriptor is made on the first request; EFD_NONBLOCK keeps the read in
        // ClearWakeDescriptor from blocking on a zero counter.
        wakeDescriptor_ = FileDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        // What is waiting already must not be missed.
        if (!posted_.empty() || quit_) SignalLocked();
    }
    return wakeDescriptor_.Get();
}

void ThreadQueue::ClearWakeDescriptor() {
    std::lock_guard lock(mutex_);
    if (!wakeDescriptor_.Valid()) return;
    std::uint64_t count = 0;
    // One read resets the eventfd counter to zero, however many signals have built up.
    [[maybe_unused]] const ssize_t read = ::read(wakeDescriptor_.Get(), &count, sizeof count);
}

std::optional<std::uint32_t> ThreadQueue::NextTimerDueMs() const {
    std::lock_guard lock(mutex_);
    if (timers_.empty()) return std::nullopt;
    return MsToNextTimerLocked();
}

std::uint32_t ThreadQueue::MsToNextTimerLocked() const {
    const std::uint32_t now = TickCount();
    std::uint32_t wait = UINT32_MAX;
    for (const Timer& timer : timers_) {
        const std::uint32_t passed = now - timer.start;
        // Overdue timers give 0. For example, elapse 100 and passed 30 give 70 ms.
        wait = std::min(wait, passed >= timer.elapse ? 0u : timer.elapse - passed);
    }
    return wait;
}

std::uint64_t ThreadQueue::WakeCount() const {
    std::lock_guard lock(mutex_);
    return wakes_;
}

void ThreadQueue::WaitForWake(std::uint64_t seen) {
    std::unique_lock lock(mutex_);
    // Callers read WakeCount before checking the queue and pass it here. A wake that arrived
    // between the check and this call then returns at once instead of being lost.
    if (wakes_ != seen) return;
    if (timers_.empty()) {
        // With no timers, the wait has no timeout.
        woken_.wait(lock, [&] { return wakes_ != seen; });
        return;
    }
    const std::uint32_t wait = MsToNextTimerLocked();
    // The tick may be a test's fake clock that real time does not move; the
    // caller looks at the timers again after this wait either way.
    woken_.wait_for(lock, std::chrono::milliseconds(wait), [&] { return wakes_ != seen; });
}

}  // namespace platform::ui
