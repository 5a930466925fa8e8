#pragma once
// PageControls: the native side of the controls one browser's pages host.
// It reads the page side's messages (page_message.h), hosts a control for
// each proxy whose classid names a hostable class (hosted_control.h) in a
// frame of its own (control_frames.h), and answers through the page side
// (page_side.h):
//   - create: "members" for a hosted control, "inert" for any other class
//     (not hostable, not registered, not safe for scripting);
//   - call, put: the member invoked, then a "mirror" of the control;
//   - box: the frame moved, sized, shown or hidden with the proxy's box;
//   - release: the control released and its frame destroyed;
//   - an event: a "mirror" first, then the "event".
// While a control lives, a ui timer on a hidden window of the calling
// thread sends every live control's mirror each kMirrorPeriodMs
// (PushMirrors), so the thread's loop must dispatch its ui messages. A message that does not fit (malformed, unknown proxy
// or member, wrong arguments) is dropped with a debug line ("web: page
// message dropped: ..."); so is a control's failure.
//
// ReleaseAll() releases every control (at pagehide, at a new main-frame
// load and before the process ends); the destructor does too.
//
// Threads: the ui thread the frames belong to.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/guid.h"
#include "platform/web/control_frames.h"
#include "platform/web/page_message.h"
#include "platform/web/page_side.h"

namespace platform::web {

class HostedControl;

inline constexpr int kMirrorPeriodMs = 100;

class PageControls {
public:
    // `page` and `frames` outlive this object.
    PageControls(PageSide& page, ControlFrames& frames, std::vector<com::CLSID> hostable);
    ~PageControls();
    PageControls(const PageControls&) = delete;
    PageControls& operator=(const PageControls&) = delete;

    void HandleMessage(std::string_view text);
    void PushMirrors();
    void ReleaseAll();

    // Live controls, for the owner's timer and for tests.
    size_t Count() const { return controls_.size(); }
    const std::vector<com::CLSID>& Hostable() const { return hostable_; }

private:
    struct Hosted;

    void Create(const std::string& proxy, const std::string& classId, std::string& error);
    void SendMirror(const std::string& proxy, HostedControl& control);
    void SendEvent(const std::string& proxy, const std::string& name, const std::vector<PageValue>& arguments);
    void Release(const std::string& proxy);
    // The mirror timer runs exactly while controls live.
    void UpdateMirrorTimer();


    PageSide& page_;
    ControlFrames& frames_;
    const std::vector<com::CLSID> hostable_;
    std::map<std::string, std::unique_ptr<Hosted>> controls_;
    ui::Window timerWindow_ = ui::Window::None;
};

}  // namespace platform::web
