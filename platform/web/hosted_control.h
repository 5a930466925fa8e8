#pragma once
// HostedControl: one control that a page's proxy stands for. It is made by
// CLSID through the com stand-in, only when the control declares itself
// safe for untrusted callers (IObjectSafety, as the original browser
// required); it is activated in place in `frame` (a window of the caller's,
// filled by the control), its events come through a sink on its default
// event interface, and the page's calls and puts reach it by dispid through
// IDispatch, checked and converted against its type information.
//
// The mirror: Mirror() reads every readable property without arguments
// afresh; a method's out-value is kept as its last result.
//
// Release() ends it all in order (events disconnected, the control
// deactivated, closed and let go), so the control's window, engine and
// threads are gone when it returns. The frame stays the caller's.
//
// Threads: the thread of `frame`, the control's.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/event_connection.h"
#include "platform/com/guid.h"
#include "platform/com/ole_in_place.h"
#include "platform/com/ole_object.h"
#include "platform/com/control_event_sink.h"
#include "platform/web/control_members.h"
#include "platform/web/page_message.h"

namespace platform::web {

class HostedControl {
public:
    // An event by name, with its arguments as page values.
    using EventHandler = std::function<void(const std::string& name, const std::vector<PageValue>& arguments)>;

    // The control, active in `frame`'s client area; null, with the reason in
    // `error`, when it is not registered, cannot be made, is not safe for
    // untrusted callers or has no readable type information.
    static std::unique_ptr<HostedControl> Create(const com::CLSID& clsid, ui::Window frame, EventHandler onEvent,
                                                 std::string& error);
    // What a page's script sees of the class (safe for scripting, its type
    // information readable): {"interface":{...},"events":{...}}
    // (control_members.h). The control is made and let go again.
    static std::optional<std::string> Describe(const com::CLSID& clsid, std::string& error);
    ~HostedControl();
    HostedControl(const HostedControl&) = delete;
    HostedControl& operator=(const HostedControl&) = delete;

    const ControlMembers& Members() const { return members_; }
    const ControlMembers& Events() const { return events_; }

    // A page's call (`put` false) or put of `member`; false with the reason
    // in `error` when the page's values do not fit or the control fails.
    bool Invoke(const std::string& member, bool put, const std::vector<PageValue>& values, std::string& error);

    // The readable properties' values now, and the methods' last results.
    std::map<std::string, PageValue> Mirror();

    // The frame's client area changed to `size`: the control fills it.
    void Resize(const ui::Size& size);

    void Release();

private:
    HostedControl() = default;
    // Made, checked and its members read; neither connected nor active.
    static std::unique_ptr<HostedControl> Load(const com::CLSID& clsid, std::string& error);
    void OnEvent(com::DISPID event, const com::DISPPARAMS& params);

    com::ComPtr<com::IOleObject> control_;
    com::ComPtr<com::IDispatch> script_;
    com::ComPtr<com::IOleInPlaceObject> inPlace_;
    com::ComPtr<com::IOleClientSite> site_;
    com::ComPtr<com::ControlEventSink> sink_;
    com::EventConnection connection_;
    ControlMembers members_;
    ControlMembers events_;
    com::IID eventInterface_{};
    EventHandler onEvent_;
    std::map<std::string, PageValue> results_;
};

}  // namespace platform::web
