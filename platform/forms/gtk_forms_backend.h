#pragma once
// The GTK 3 back end of the forms stand-in, on X11 only: forms are GTK
// windows (undecorated for border style none) holding their controls at
// their designed pixels (gtk_peer.h), timers and descriptor watches run on
// the GLib loop, message boxes are modal GTK dialogs over their owner
// (gtk_message_box.h). GTK paints on its frame clock, so ProcessMessages
// also waits, for at most two seconds, until every shown form has painted
// its latest state, and then until the X server has it.
//
// When the connection to the X display breaks (the server ended), GTK
// cannot go on: the back end writes "forms: the connection to the X
// display is lost", runs the application's OnDisplayLost and ends the
// process with exit code 1 (without exit handlers, as GDK itself would,
// while other threads still run).

#include <cstdint>
#include <map>
#include <vector>

#include "platform/forms/forms_backend.h"

namespace platform::forms {

class GtkPeer;

// Installs the GTK back end unless KVD_UI is "headless" or DISPLAY is unset
// or empty; when GTK cannot start on the display, the headless back end
// stays and the reason goes to the debug output. True when GTK is in use.
// Once per process (GTK starts only once), on the main thread, before any
// form exists.
bool StartFormsBackend();

class GtkFormsBackend : public FormsBackend {
public:
    // GTK must have been started.
    GtkFormsBackend() = default;
    ~GtkFormsBackend() override;

    std::unique_ptr<ControlPeer> CreatePeer(PeerKind kind, ControlPeer* parent, const FormPeerEvents& events) override;
    TimerId StartTimer(uint32_t intervalMs, std::function<void()> onTick) override;
    void StopTimer(TimerId id) override;
    WatchId WatchDescriptor(int fd, std::function<void()> onReadable) override;
    void UnwatchDescriptor(WatchId id) override;
    void ProcessMessages() override;
    void Run(const std::function<bool()>& terminated) override;
    void Quit() override;
    int MessageBox(ControlPeer* owner, const std::string& text, const std::string& caption, uint32_t flags) override;
    TRect ScreenRect() override;
    TRect WorkArea() override;
    bool RightToLeft() override;

    // For GtkPeer: the forms whose painting ProcessMessages waits for.
    void AddForm(GtkPeer* form);
    void RemoveForm(GtkPeer* form);

private:
    bool AnyFormAwaitingPaint() const;

    uint64_t nextId_ = 1;
    std::map<uint64_t, unsigned> sources_;  // our timer and watch ids -> GLib source ids
    std::vector<GtkPeer*> forms_;
};

}  // namespace platform::forms
