/*
 * Turns the page side's JSON messages into work on hosted controls: HandleMessage parses each one;
 * Create checks the proxy's frame name and key, the control count and the hostable list before
 * Host makes a hidden frame and a HostedControl in it; every later message must come from the
 * owner's frame or placer key. Live controls sit in controls_ by proxy name, area_ holds their
 * boxes' total area, and UpdateMirrorTimer makes or destroys a hidden timer window as the map
 * fills or empties. Answers (members, inert, mirror, event) go out as JSON through page_. Release
 * takes a control out of the map before releasing it.
 */
#include "platform/web/page_controls.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/base/debug_output.h"
#include "platform/ui/message_queue.h"
#include "platform/web/hosted_control.h"
#include "platform/web/object_class_id.h"

namespace platform::web {

namespace {

using nlohmann::json;

// Each PageValue alternative maps to its JSON kind; monostate becomes null.
json ToJson(const PageValue& value) {
    if (const bool* flag = std::get_if<bool>(&value)) return *flag;
    if (const double* number = std::get_if<double>(&value)) return *number;
    if (const std::string* text = std::get_if<std::string>(&value)) return *text;
    return nullptr;
}

// Texts from a control may hold anything; the page gets valid JSON.
std::string Dump(const json& message) { return message.dump(-1, ' ', false, json::error_handler_t::replace); }

constexpr const char* kTimerClass = "KvdPageControlsTimer";
// The timer id passed to SetTimer and matched against wParam in the timer window's procedure.
constexpr std::uintptr_t kMirrorTimer = 1;

void Dropped(std::string_view reason) { DebugOutput("web: page message dropped: " + std::string(reason)); }

// Cast before multiplying, so the product is 64-bit; the largest box, 8192 x 8192, gives
// 67,108,864.
int64_t AreaOf(const PageBox& box) { return static_cast<int64_t>(box.width) * box.height; }

}  // namespace

// frameKey and placerKey are the create's keys that FromOwner checks; area is what this control
// currently adds to area_.
struct PageControls::Hosted {
    ui::Window frame = ui::Window::None;
    std::unique_ptr<HostedControl> control;
    std::string frameKey;
    std::string placerKey;
    int64_t area = 0;
};

PageControls::PageControls(PageSide& page, ControlFrames& frames, std::vector<com::CLSID> hostable)
    : page_(page), frames_(frames), hostable_(std::move(hostable)) {}

PageControls::~PageControls() { ReleaseAll(); }

// Once made, the window is kept while any control lives, so calls while the map is non-empty do
// nothing more; the last Release destroys it.
void PageControls::UpdateMirrorTimer() {
    if (controls_.empty()) {
        if (timerWindow_ != ui::Window::None) ui::DestroyWindow(timerWindow_);
        timerWindow_ = ui::Window::None;
        return;
    }
    if (timerWindow_ != ui::Window::None) return;
    // A second registration of the class (another page's) is refused and harmless.
    ui::RegisterWindowClass(ui::WindowClass{.name = kTimerClass, .proc = ui::DefWindowProc});
    // The procedure captures this; the window cannot outlive the object because the destructor's
    // ReleaseAll empties the map and the last Release destroys it.
    timerWindow_ = ui::CreateWindow(ui::WindowParams{
        .className = kTimerClass,
        .style = ui::WS_POPUP,
        .proc = [this](ui::Window window, std::uint32_t message, ui::WParam wParam, ui::LParam lParam) {
            if (message == ui::WM_TIMER && wParam == kMirrorTimer) {
                PushMirrors();
                return ui::LResult{0};
            }
            return ui::DefWindowProc(window, message, wParam, lParam);
        }});
    // When only SetTimer fails, timerWindow_ stays set, so no retry happens until the map empties;
    // a failed window creation is retried on the next call.
    if (timerWindow_ == ui::Window::None || ui::SetTimer(timerWindow_, kMirrorTimer, kMirrorPeriodMs) == 0) {
        DebugOutput("web: no mirror timer; mirrors follow calls and events only");
    }
}

// Creates go to Create; every other kind needs a live proxy and a message from its owner. Create
// leaves some refusals unanswered and answers others "inert"; either way the reason is logged
// here.
void PageControls::HandleMessage(std::string_view text) {
    std::string error;
    const auto message = ParsePageMessage(text, error);
    if (!message) {
        Dropped(error);
        return;
    }
    if (message->kind == PageMessageKind::Create) {
        Create(*message, error);
        if (!error.empty()) Dropped(message->proxy + ": " + error);
        return;
    }
    const auto found = controls_.find(message->proxy);
    if (found == controls_.end()) {
        // A page's own release of a control already released here (at a new
        // main-frame load) is no fault.
        if (message->kind != PageMessageKind::Release) Dropped("no proxy " + message->proxy);
        return;
    }
    Hosted& hosted = *found->second;
    // Refused before any work, so another frame cannot drive, move or release this proxy.
    if (!FromOwner(*message, hosted)) {
        Dropped(message->proxy + ": sent by another frame");
        return;
    }
    switch (message->kind) {
    case PageMessageKind::Call:
    case PageMessageKind::Put:
        // The mirror below is sent whether or not the invoke succeeded.
        if (!hosted.control->Invoke(message->member, message->kind == PageMessageKind::Put, message->arguments,
                                    error)) {
            Dropped(message->proxy + ": " + error);
        }
        // The control may have been released meanwhile (an event's handler).
        if (controls_.count(message->proxy)) SendMirror(message->proxy, *hosted.control);
        break;
    case PageMessageKind::Box:
        Place(message->proxy, hosted, message->box);
        break;
    case PageMessageKind::Release:
        Release(message->proxy);
        break;
    // Handled before the switch; listed so the switch covers every kind.
    case PageMessageKind::Create:
        break;
    }
}

// Boxes come from the frames above the owner, which hold its placer key but not its frame key;
// every other kind must carry the frame key.
bool PageControls::FromOwner(const PageMessage& message, const Hosted& hosted) {
    if (message.kind == PageMessageKind::Box) return message.placer == hosted.placerKey;
    return message.frame == hosted.frameKey;
}

void PageControls::Place(const std::string& proxy, Hosted& hosted, const PageBox& box) {
    // Example: area_ 10,000,000 with this control counting 2,000,000, new box 4000 x 3000:
    // 10,000,000 - 2,000,000 + 12,000,000 = 20,000,000, above 16,588,800, so the box is dropped
    // and the frame keeps its last box. Hidden boxes count too.
    const int64_t area = area_ - hosted.area + AreaOf(box);
    if (area > kMaxPageControlArea) {
        Dropped(proxy + ": the page's controls would cover more than " + std::to_string(kMaxPageControlArea) +
                " pixels");
        return;
    }
    area_ = area;
    hosted.area = AreaOf(box);
    // The frame gets its box first, then the control is sized to fill it.
    frames_.Place(hosted.frame, box);
    hosted.control->Resize(ui::Size{box.width, box.height});
}

std::unique_ptr<PageControls::Hosted> PageControls::Host(const PageMessage& message, std::string& error) {
    const auto clsid = ParseObjectClassId(message.classId);
    // The classid's form is checked here, not by the parser; a CLSID outside hostable_ is refused
    // even when registered.
    if (!clsid || std::find(hostable_.begin(), hostable_.end(), *clsid) == hostable_.end()) {
        error = "class not hostable";
        return nullptr;
    }
    auto hosted = std::make_unique<Hosted>();
    hosted->frameKey = message.frame;
    hosted->placerKey = message.placer;
    // Hidden until the page reports the proxy's box.
    hosted->frame = frames_.Create(PageBox{});
    if (hosted->frame == ui::Window::None) {
        error = "no frame";
        return nullptr;
    }
    const std::string proxy = message.proxy;
    hosted->control = HostedControl::Create(
        *clsid, hosted->frame,
        [this, proxy](const std::string& name, const std::vector<PageValue>& arguments) {
            const auto found = controls_.find(proxy);
            if (found != controls_.end() && found->second->control) SendMirror(proxy, *found->second->control);
            SendEvent(proxy, name, arguments);
        },
        error);
    // HostedControl::Create has set the reason; the frame made above is destroyed so nothing is
    // left behind.
    if (!hosted->control) {
        frames_.Destroy(hosted->frame);
        return nullptr;
    }
    DebugOutput("web: " + proxy + " hosts " + com::ToString(*clsid));
    return hosted;
}

// Duplicate proxies, unregistered frames and wrong keys get no answer; the count limit and a
// failed Host answer "inert"; success stores the control, starts the timer and sends members, then
// a mirror.
void PageControls::Create(const PageMessage& message, std::string& error) {
    const std::string& proxy = message.proxy;
    // Neither answered: the name is another frame's, and an answer would
    // reach that frame's proxy.
    if (controls_.count(proxy)) {
        error = "proxy exists";
        return;
    }
    // Example: proxy "main.sub:player1" belongs to frame "main.sub"; a proxy without ":" maps to
    // the empty name.
    const std::string frame = FrameName(proxy);
    const auto named = frameKeys_.find(frame);
    if (named == frameKeys_.end()) {
        error = "no frame " + frame;
        return;
    }
    if (named->second != message.frame) {
        error = "named as another frame's";
        return;
    }
    std::unique_ptr<Hosted> hosted;
    // Past the count the page still gets "inert", so its proxy stays inert rather than waiting.
    if (controls_.size() >= kMaxPageControls) {
        error = "more than " + std::to_string(kMaxPageControls) + " controls on the page";
    } else {
        hosted = Host(message, error);
    }
    if (!hosted) {
        page_.Send(frame, Dump(json{{"kind", "inert"}, {"proxy", proxy}}));
        return;
    }
    // Taken before the move; the HostedControl itself stays in place once the Hosted is in the
    // map.
    HostedControl& control = *hosted->control;
    controls_.emplace(proxy, std::move(hosted));
    UpdateMirrorTimer();
    // The descriptions are JSON text, parsed again so they nest as objects rather than as strings.
    page_.Send(frame, Dump(json{{"kind", "members"},
                                {"proxy", proxy},
                                {"interface", json::parse(control.Members().DescribeInterface())},
                                {"events", json::parse(control.Events().DescribeEvents())}}));
    SendMirror(proxy, control);
}

bool PageControls::AddFrame(const std::string& name, const std::string& key) {
    // First registration wins: a taken name is refused, not overwritten, so the first key holds
    // until FrameGone.
    if (frameKeys_.count(name)) {
        DebugOutput("web: frame " + name + " is registered already");
        return false;
    }
    if (frameKeys_.size() >= kMaxPageFrames) {
        DebugOutput("web: frame " + name + " hosts nothing: more than " + std::to_string(kMaxPageFrames) +
                    " frames on the page");
        return false;
    }
    frameKeys_.emplace(name, key);
    return true;
}

void PageControls::FrameGone(const std::string& name) {
    // Names are collected first because Release erases from controls_, which would invalidate the
    // loop.
    if (!frameKeys_.erase(name)) return;
    std::vector<std::string> gone;
    for (const auto& entry : controls_) {
        if (FrameName(entry.first) == name) gone.push_back(entry.first);
    }
    if (!gone.empty()) DebugOutput("web: frame " + name + " went; releasing its " + std::to_string(gone.size()) +
                                   " controls");
    for (const std::string& proxy : gone) Release(proxy);
}

// Each readable property and kept result goes out by member name; unsupported values become null.
void PageControls::SendMirror(const std::string& proxy, HostedControl& control) {
    json values = json::object();
    for (const auto& [name, value] : control.Mirror()) values[name] = ToJson(value);
    page_.SendMirror(FrameName(proxy), proxy, Dump(json{{"kind", "mirror"}, {"proxy", proxy}, {"values", values}}));
}

void PageControls::SendEvent(const std::string& proxy, const std::string& name,
                             const std::vector<PageValue>& arguments) {
    json list = json::array();
    for (const PageValue& value : arguments) list.push_back(ToJson(value));
    page_.Send(FrameName(proxy), Dump(json{{"kind", "event"}, {"proxy", proxy}, {"name", name}, {"args", list}}));
}

void PageControls::PushMirrors() {
    // By name: a page side that answers at once may release a control.
    std::vector<std::string> proxies;
    for (const auto& entry : controls_) proxies.push_back(entry.first);
    for (const std::string& proxy : proxies) {
        const auto found = controls_.find(proxy);
        // Each name is looked up again, since an earlier send may have released that control.
        if (found != controls_.end()) SendMirror(proxy, *found->second->control);
    }
}

// Order: out of the map, area given back, control released, then its frame destroyed, then the
// timer updated, which stops it when this was the last control.
void PageControls::Release(const std::string& proxy) {
    const auto found = controls_.find(proxy);
    if (found == controls_.end()) return;
    // Out of the map first: the control's last events find no proxy.
    std::unique_ptr<Hosted> hosted = std::move(found->second);
    controls_.erase(found);
    area_ -= hosted->area;
    hosted->control->Release();
    frames_.Destroy(hosted->frame);
    UpdateMirrorTimer();
}

void PageControls::ReleaseAll() {
    while (!controls_.empty()) Release(controls_.begin()->first);
    frameKeys_.clear();
}

}  // namespace platform::web
