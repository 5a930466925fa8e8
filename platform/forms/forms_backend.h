#pragma once
// FormsBackend: what the component model needs from a windowing system:
// peers for controls, timers and descriptor watches on one loop, the loop
// itself, modal message boxes and the screen's geometry. The headless back
// end is used unless another one is installed before the first form is
// made (see gtk_forms_backend.h). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/forms/control_peer.h"
#include "platform/forms/trect.h"

namespace platform::forms {

class FormsBackend {
public:
    using TimerId = uint64_t;
    using WatchId = uint64_t;

    virtual ~FormsBackend() = default;

    // `parent` is the peer of the control's parent, null for a form;
    // `events` matter for forms only.
    virtual std::unique_ptr<ControlPeer> CreatePeer(PeerKind kind, ControlPeer* parent,
                                                    const FormPeerEvents& events) = 0;

    // `onTick` runs on the loop every `intervalMs` (at least 1) until the
    // timer is stopped; it may stop its own or other timers.
    virtual TimerId StartTimer(uint32_t intervalMs, std::function<void()> onTick) = 0;
    virtual void StopTimer(TimerId id) = 0;
    // `onReadable` runs on the loop while the descriptor has data or has
    // been closed by its peer, until the watch is removed.
    virtual WatchId WatchDescriptor(int fd, std::function<void()> onReadable) = 0;
    virtual void UnwatchDescriptor(WatchId id) = 0;

    // Handles what is pending now (due timers, ready descriptors, drawing)
    // without waiting for more; visible windows show their latest state
    // when it returns.
    virtual void ProcessMessages() = 0;
    // Runs the loop until `terminated` says so; Quit wakes it to ask.
    virtual void Run(const std::function<bool()>& terminated) = 0;
    virtual void Quit() = 0;

    // A modal box over `owner` (null: over nothing) with the buttons of
    // `flags`; the answer (IDOK, IDCANCEL, IDYES, IDNO) or 0 when it could
    // not be shown.
    virtual int MessageBox(ControlPeer* owner, const std::string& text, const std::string& caption,
                           uint32_t flags) = 0;

    // The primary monitor, and the part of it left to windows (without
    // panels and docks).
    virtual TRect ScreenRect() = 0;
    virtual TRect WorkArea() = 0;
    // Whether the desktop reads right to left.
    virtual bool RightToLeft() = 0;
};

// The installed back end; the headless one unless another was installed.
FormsBackend& CurrentFormsBackend();
// Replaces the back end (null: back to a fresh headless one). Only while no
// control has a peer.
void InstallFormsBackend(std::unique_ptr<FormsBackend> backend);

}  // namespace platform::forms
