/*
 * Routes the ipc EventLoop calls to the forms application: the application object handles
 * descriptor watches and the current back end handles timers.
 */
#include "launcher/application_event_loop.h"

#include "platform/forms/forms_backend.h"
#include "platform/forms/tapplication.h"

namespace launcher {

using platform::forms::Application;
using platform::forms::CurrentFormsBackend;

ApplicationEventLoop::Id ApplicationEventLoop::WatchDescriptor(int fd, std::function<void()> onReadable) {
    return Application().WatchDescriptor(fd, std::move(onReadable));
}

void ApplicationEventLoop::UnwatchDescriptor(Id id) { Application().UnwatchDescriptor(id); }

ApplicationEventLoop::Id ApplicationEventLoop::StartTimer(uint32_t intervalMs, std::function<void()> onTick) {
    // Timers go to the back end directly and so would miss the application's guarding; wrapping
    // each tick in Application().Guard gives it the same guarding as the loop's handlers.
    return CurrentFormsBackend().StartTimer(intervalMs,
                                            [onTick = std::move(onTick)] { Application().Guard(onTick); });
}

void ApplicationEventLoop::StopTimer(Id id) { CurrentFormsBackend().StopTimer(id); }

}  // namespace launcher
