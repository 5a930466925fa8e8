/*
 * Drives forms without a display: peers only record the state they are given, timers live in a map
 * keyed by id and fire from the installable tick, and descriptors are watched with poll(). Run
 * alternates ProcessMessages (due timers, then a non-blocking poll) with a wait. That wait is a
 * sleep until the next timer, cut to 10 ms slices while descriptors are watched, or a poll without
 * limit when only descriptors remain. Timer and watch ids come from one shared counter, so no two
 * are equal.
 */
#include "platform/forms/headless_forms_backend.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/base/debug_output.h"
#include "platform/base/message_box_buttons.h"
#include "platform/base/tick.h"

namespace platform::forms {
namespace {

// While descriptors are watched, the wait for the next timer is cut into
// slices this long, each followed by a look at the descriptors, so that
// data arriving meanwhile is handled within a slice.
constexpr int64_t kWatchSliceMs = 10;

// True when `due` has come at `now` on the wrapping 32-bit tick.
bool IsDue(uint32_t due, uint32_t now) { return static_cast<int32_t>(now - due) >= 0; }

}  // namespace

std::unique_ptr<ControlPeer> HeadlessFormsBackend::CreatePeer(PeerKind kind, ControlPeer* parent,
                                                              const FormPeerEvents& events) {
    // The static_cast requires `parent` to be null or a peer made by this back end.
    return std::make_unique<HeadlessPeer>(kind, static_cast<HeadlessPeer*>(parent), events);
}

FormsBackend::TimerId HeadlessFormsBackend::StartTimer(uint32_t intervalMs, std::function<void()> onTick) {
    // A zero interval becomes 1 ms; otherwise the timer would be due again at once on every pass.
    const uint32_t interval = intervalMs == 0 ? 1 : intervalMs;
    const TimerId id = nextId_++;
    timers_.emplace(id, Timer{interval, TickCount() + interval,
                              std::make_shared<std::function<void()>>(std::move(onTick))});
    return id;
}

void HeadlessFormsBackend::StopTimer(TimerId id) { timers_.erase(id); }

FormsBackend::WatchId HeadlessFormsBackend::WatchDescriptor(int fd, std::function<void()> onReadable) {
    const WatchId id = nextId_++;
    watches_.emplace(id, Watch{fd, std::make_shared<std::function<void()>>(std::move(onReadable))});
    return id;
}

void HeadlessFormsBackend::UnwatchDescriptor(WatchId id) { watches_.erase(id); }

bool HeadlessFormsBackend::RunDueTimers() {
    const uint32_t now = TickCount();
    std::vector<TimerId> due;
    for (const auto& [id, timer] : timers_) {
        if (IsDue(timer.due, now)) due.push_back(id);
    }
    for (TimerId id : due) {
        // A handler may stop this timer or others, and start new ones.
        auto it = timers_.find(id);
        // An earlier handler in this pass stopped this timer, so it is skipped.
        if (it == timers_.end()) continue;
        // Rescheduled from this pass's `now`, not from the old due time, and before the handler
        // runs: interval 50 at now 1000 gives due 1050 however late the pass came.
        it->second.due = now + it->second.interval;
        // The handler is held through its own shared_ptr copy, so it stays alive even when it
        // stops its own timer and the map entry is erased while it runs.
        const std::shared_ptr<std::function<void()>> onTick = it->second.onTick;
        (*onTick)();
    }
    return !due.empty();
}

bool HeadlessFormsBackend::PollDescriptors(int timeoutMs) {
    if (watches_.empty()) return false;
    std::vector<pollfd> fds;
    // ids[i] names the watch of fds[i]; the map is searched again after poll because a handler may
    // unwatch others.
    std::vector<WatchId> ids;
    for (const auto& [id, watch] : watches_) {
        fds.push_back(pollfd{watch.fd, POLLIN, 0});
        ids.push_back(id);
    }
    int ready;
    do {
        ready = ::poll(fds.data(), fds.size(), timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    for (size_t i = 0; i < fds.size(); ++i) {
        // Any reported event, an error or hang-up included, runs the handler.
        if (fds[i].revents == 0) continue;
        auto it = watches_.find(ids[i]);
        if (it == watches_.end()) continue;
        const std::shared_ptr<std::function<void()>> onReadable = it->second.onReadable;
        (*onReadable)();
    }
    return true;
}

int64_t HeadlessFormsBackend::UntilNextTimer() const {
    if (timers_.empty()) return -1;
    const uint32_t now = TickCount();
    int64_t soonest = INT64_MAX;
    for (const auto& [id, timer] : timers_) {
        // The unsigned difference survives the wrap: due 5 at now 0xFFFFFFFB is not due yet and
        // gives 10.
        const int64_t left = IsDue(timer.due, now) ? 0 : static_cast<int64_t>(timer.due - now);
        soonest = std::min(soonest, left);
    }
    return soonest;
}

void HeadlessFormsBackend::ProcessMessages() {
    RunDueTimers();
    PollDescriptors(0);
}

void HeadlessFormsBackend::Run(const std::function<bool()>& terminated) {
    while (!terminated()) {
        ProcessMessages();
        if (terminated()) break;
        const int64_t untilTimer = UntilNextTimer();
        // With no timer and no watch nothing could wake the loop, so it ends instead of waiting
        // forever.
        if (untilTimer < 0 && watches_.empty()) {
            DebugOutput("forms: the loop has nothing left to wait for");
            return;
        }
        // A timer that is already due (0 left) skips both waits, and the next pass runs it at
        // once.
        if (untilTimer < 0) {
            // Only descriptors are left: block in poll until one of them is readable.
            PollDescriptors(-1);
        } else if (untilTimer > 0) {
            // The sleep goes through the installable sleeper, so a FakeTime
            // moves on at once; descriptors are looked at after it.
            SleepMs(static_cast<uint32_t>(watches_.empty() ? untilTimer : std::min(untilTimer, kWatchSliceMs)));
        }
    }
}

int HeadlessFormsBackend::MessageBox(ControlPeer* owner, const std::string& text, const std::string& caption,
                                     uint32_t flags) {
    // `owner` is not used; the box is only printed and the default button of `flags` is answered.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return DefaultMessageBoxButton(flags);
}

}  // namespace platform::forms
