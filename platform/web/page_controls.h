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
// (PushMirrors), so the thread's loop must dispatch its ui messages. A
// message that does not fit (malformed, unknown proxy or member, wrong
// arguments) is dropped with a debug line ("web: page message dropped:
// ..."); so is a control's failure.
//
// Frames: a frame's watcher (frame_message.h, in a script world the page's
// scripts cannot reach) registers the frame's name and key when its
// document starts (AddFrame) and says when it went (FrameGone). Each proxy
// belongs to the frame named by its name up to its last ":", which must be
// registered, with the key that came with the create (page_message.h): a
// create from any other frame, or under a name nobody registered, is
// dropped without an answer. A proxy's calls, puts and release must carry
// that key and its boxes the placer key that came with the create; others
// are dropped. When a frame goes, its controls are released whatever its
// page's scripts did, and its name is forgotten. Answers go to the frame
// of the proxy (page_side.h).
//
// Bounds: a page (all its frames) has at most kMaxPageControls live
// controls, and their boxes together cover at most kMaxPageControlArea
// device pixels (a control's surfaces grow with its box, hidden or not).
// An object past the count stays inert; a box that would pass the area is
// dropped, the control keeping its last box. One debug line each. At most
// kMaxPageFrames frames are registered at a time; later ones host nothing.
//
// ReleaseAll() releases every control and forgets the frames (at a new
// main-frame load and before the process ends); the destructor releases
// them too.
//
// Threads: the ui thread the frames belong to.

#include <cstdint>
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
// No real lesson page comes near: a page holds one player or a few.
inline constexpr size_t kMaxPageControls = 32;
// Two 4K screens' worth: a page shows a player in a part of one.
inline constexpr int64_t kMaxPageControlArea = 2 * 3840 * 2160;
inline constexpr size_t kMaxPageFrames = 1024;

class PageControls {
public:
    // `page` and `frames` outlive this object.
    PageControls(PageSide& page, ControlFrames& frames, std::vector<com::CLSID> hostable);
    ~PageControls();
    PageControls(const PageControls&) = delete;
    PageControls& operator=(const PageControls&) = delete;

    void HandleMessage(std::string_view text);
    // A frame's watcher: the frame's document started, with this name and
    // key (false, with a debug line, when the name is taken or too many
    // frames are registered); the frame's document went.
    bool AddFrame(const std::string& name, const std::string& key);
    void FrameGone(const std::string& name);
    bool HasFrame(const std::string& name) const { return frameKeys_.count(name) != 0; }
    void PushMirrors();
    void ReleaseAll();

    // Live controls, for the owner's timer and for tests.
    size_t Count() const { return controls_.size(); }
    const std::vector<com::CLSID>& Hostable() const { return hostable_; }

private:
    struct Hosted;

    void Create(const PageMessage& message, std::string& error);
    // The control of a create in a frame of its own; null, with the reason
    // in `error`, when it cannot be hosted.
    std::unique_ptr<Hosted> Host(const PageMessage& message, std::string& error);
    // Whether `message` comes from the frame that owns `hosted`.
    static bool FromOwner(const PageMessage& message, const Hosted& hosted);
    void Place(const std::string& proxy, Hosted& hosted, const PageBox& box);
    void SendMirror(const std::string& proxy, HostedControl& control);
    void SendEvent(const std::string& proxy, const std::string& name, const std::vector<PageValue>& arguments);
    void Release(const std::string& proxy);
    // The mirror timer runs exactly while controls live.
    void UpdateMirrorTimer();

    PageSide& page_;
    ControlFrames& frames_;
    const std::vector<com::CLSID> hostable_;
    std::map<std::string, std::unique_ptr<Hosted>> controls_;
    // A registered frame's name (its proxies' names up to their last ":")
    // -> its key.
    std::map<std::string, std::string> frameKeys_;
    int64_t area_ = 0;  // of every live control's box
    ui::Window timerWindow_ = ui::Window::None;
};

}  // namespace platform::web
