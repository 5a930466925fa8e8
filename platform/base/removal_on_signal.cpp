/*
 * Keeps a fixed table of path slots that RemovalOnSignal objects claim and release, and a handler,
 * installed by RemoveFilesOnSignals, that unlinks every held path and re-raises the signal. Each
 * slot's atomic state goes Free, Filling, Held and back to Free. The handler reads only Held
 * slots, so it never sees a path that is still being copied.
 */
#include "platform/base/removal_on_signal.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace platform {
namespace {

// kFilling marks a slot whose path is still being copied; the handler skips it, and no other
// constructor can claim it.
enum SlotState : int { kFree, kFilling, kHeld };

// Plain storage, so that the handler reads it without any call that is not
// async-signal-safe.
struct Slot {
    std::atomic<int> state{kFree};
    char path[kMaxRemovalPathBytes];
};

std::array<Slot, kMaxRemovalPaths> g_slots;
static_assert(std::atomic<int>::is_always_lock_free);

void RemoveAndReraise(int signal) {
    // unlink may change errno, which the interrupted code could be about to read.
    const int savedErrno = errno;
    for (Slot& slot : g_slots) {
        if (slot.state.load(std::memory_order_acquire) == kHeld) ::unlink(slot.path);
    }
    // SA_RESETHAND has put the default action back; the signal stays blocked
    // until this handler returns and then ends the process.
    ::raise(signal);
    errno = savedErrno;
}

}  // namespace

void RemoveFilesOnSignals() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = RemoveAndReraise;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

void FailWritesInsteadOfSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

RemovalOnSignal::RemovalOnSignal(const std::string& path) {
    if (path.empty() || path.size() >= kMaxRemovalPathBytes) return;
    for (size_t i = 0; i < g_slots.size(); ++i) {
        int expected = kFree;
        // Only a Free slot can be taken, so two threads never claim the same one; when every slot
        // is taken, slot_ stays -1.
        if (!g_slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) continue;
        // Copies the terminating NUL too; the size check above guarantees it fits in the buffer.
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
        g_slots[i].state.store(kHeld, std::memory_order_release);
        slot_ = static_cast<int>(i);
        return;
    }
}

RemovalOnSignal::RemovalOnSignal(RemovalOnSignal&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}

RemovalOnSignal& RemovalOnSignal::operator=(RemovalOnSignal&& other) noexcept {
    if (this != &other) {
        Drop();
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

void RemovalOnSignal::Drop() {
    if (slot_ < 0) return;
    g_slots[static_cast<size_t>(std::exchange(slot_, -1))].state.store(kFree, std::memory_order_release);
}

}  // namespace platform
