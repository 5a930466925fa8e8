#pragma once
// CloseSignals: SIGTERM, SIGINT and SIGHUP taken on the application's loop.
// While one lives, each of these signals runs `onSignal` on the loop
// (guarded, like every handler there) instead of ending the process; the
// launcher closes its window with it, so the clean-up runs.
//
// The signal handler only writes to a pipe that the loop watches, so
// nothing else runs inside it, and nothing is blocked: programs the
// launcher starts get the default actions back when they start. One at a
// time per process; made and freed on the main thread, with the forms back
// end in place. Freeing restores the actions it replaced.

#include <signal.h>

#include <array>
#include <functional>

#include "platform/base/file_descriptor.h"
#include "platform/forms/forms_backend.h"

namespace launcher {

class CloseSignals {
public:
    explicit CloseSignals(std::function<void()> onSignal);
    ~CloseSignals();
    CloseSignals(const CloseSignals&) = delete;
    CloseSignals& operator=(const CloseSignals&) = delete;

private:
    void Drain();

    std::function<void()> onSignal_;
    platform::FileDescriptor read_;
    platform::FileDescriptor write_;
    platform::forms::FormsBackend::WatchId watch_ = 0;
    std::array<struct sigaction, 3> previous_{};
};

}  // namespace launcher
