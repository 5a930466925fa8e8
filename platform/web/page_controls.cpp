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

json ToJson(const PageValue& value) {
    if (const bool* flag = std::get_if<bool>(&value)) return *flag;
    if (const double* number = std::get_if<double>(&value)) return *number;
    if (const std::string* text = std::get_if<std::string>(&value)) return *text;
    return nullptr;
}

// Texts from a control may hold anything; the page gets valid JSON.
std::string Dump(const json& message) { return message.dump(-1, ' ', false, json::error_handler_t::replace); }

constexpr const char* kTimerClass = "KvdPageControlsTimer";
constexpr std::uintptr_t kMirrorTimer = 1;

void Dropped(std::string_view reason) { DebugOutput("web: page message dropped: " + std::string(reason)); }

}  // namespace

struct PageControls::Hosted {
    ui::Window frame = ui::Window::None;
    std::unique_ptr<HostedControl> control;
};

PageControls::PageControls(PageSide& page, ControlFrames& frames, std::vector<com::CLSID> hostable)
    : page_(page), frames_(frames), hostable_(std::move(hostable)) {}

PageControls::~PageControls() { ReleaseAll(); }

void PageControls::UpdateMirrorTimer() {
    if (controls_.empty()) {
        if (timerWindow_ != ui::Window::None) ui::DestroyWindow(timerWindow_);
        timerWindow_ = ui::Window::None;
        return;
    }
    if (timerWindow_ != ui::Window::None) return;
    // A second registration of the class (another page's) is refused and harmless.
    ui::RegisterWindowClass(ui::WindowClass{.name = kTimerClass, .proc = ui::DefWindowProc});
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
    if (timerWindow_ == ui::Window::None || ui::SetTimer(timerWindow_, kMirrorTimer, kMirrorPeriodMs) == 0) {
        DebugOutput("web: no mirror timer; mirrors follow calls and events only");
    }
}

void PageControls::HandleMessage(std::string_view text) {
    std::string error;
    const auto message = ParsePageMessage(text, error);
    if (!message) {
        Dropped(error);
        return;
    }
    if (message->kind == PageMessageKind::Create) {
        Create(message->proxy, message->classId, error);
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
    switch (message->kind) {
    case PageMessageKind::Call:
    case PageMessageKind::Put:
        if (!hosted.control->Invoke(message->member, message->kind == PageMessageKind::Put, message->arguments,
                                    error)) {
            Dropped(message->proxy + ": " + error);
        }
        // The control may have been released meanwhile (an event's handler).
        if (controls_.count(message->proxy)) SendMirror(message->proxy, *hosted.control);
        break;
    case PageMessageKind::Box:
        frames_.Place(hosted.frame, message->box);
        hosted.control->Resize(ui::Size{message->box.width, message->box.height});
        break;
    case PageMessageKind::Release:
        Release(message->proxy);
        break;
    case PageMessageKind::Create:
        break;
    }
}

void PageControls::Create(const std::string& proxy, const std::string& classId, std::string& error) {
    if (controls_.count(proxy)) {
        error = "proxy exists";
        return;
    }
    const auto clsid = ParseObjectClassId(classId);
    const bool hostable = clsid && std::find(hostable_.begin(), hostable_.end(), *clsid) != hostable_.end();
    auto hosted = std::make_unique<Hosted>();
    if (hostable) {
        // Hidden until the page reports the proxy's box.
        hosted->frame = frames_.Create(PageBox{});
        if (hosted->frame == ui::Window::None) error = "no frame";
    } else {
        error = "class not hostable";
    }
    if (hosted->frame != ui::Window::None) {
        hosted->control = HostedControl::Create(
            *clsid, hosted->frame,
            [this, proxy](const std::string& name, const std::vector<PageValue>& arguments) {
                const auto found = controls_.find(proxy);
                if (found != controls_.end() && found->second->control) SendMirror(proxy, *found->second->control);
                SendEvent(proxy, name, arguments);
            },
            error);
        if (!hosted->control) {
            frames_.Destroy(hosted->frame);
            hosted->frame = ui::Window::None;
        }
    }
    if (!hosted->control) {
        page_.Send(Dump(json{{"kind", "inert"}, {"proxy", proxy}}));
        return;
    }
    HostedControl& control = *hosted->control;
    controls_.emplace(proxy, std::move(hosted));
    UpdateMirrorTimer();
    page_.Send(Dump(json{{"kind", "members"},
                         {"proxy", proxy},
                         {"interface", json::parse(control.Members().DescribeInterface())},
                         {"events", json::parse(control.Events().DescribeEvents())}}));
    SendMirror(proxy, control);
}

void PageControls::SendMirror(const std::string& proxy, HostedControl& control) {
    json values = json::object();
    for (const auto& [name, value] : control.Mirror()) values[name] = ToJson(value);
    page_.Send(Dump(json{{"kind", "mirror"}, {"proxy", proxy}, {"values", values}}));
}

void PageControls::SendEvent(const std::string& proxy, const std::string& name,
                             const std::vector<PageValue>& arguments) {
    json list = json::array();
    for (const PageValue& value : arguments) list.push_back(ToJson(value));
    page_.Send(Dump(json{{"kind", "event"}, {"proxy", proxy}, {"name", name}, {"args", list}}));
}

void PageControls::PushMirrors() {
    // By name: a page side that answers at once may release a control.
    std::vector<std::string> proxies;
    for (const auto& entry : controls_) proxies.push_back(entry.first);
    for (const std::string& proxy : proxies) {
        const auto found = controls_.find(proxy);
        if (found != controls_.end()) SendMirror(proxy, *found->second->control);
    }
}

void PageControls::Release(const std::string& proxy) {
    const auto found = controls_.find(proxy);
    if (found == controls_.end()) return;
    // Out of the map first: the control's last events find no proxy.
    std::unique_ptr<Hosted> hosted = std::move(found->second);
    controls_.erase(found);
    hosted->control->Release();
    frames_.Destroy(hosted->frame);
    UpdateMirrorTimer();
}

void PageControls::ReleaseAll() {
    while (!controls_.empty()) Release(controls_.begin()->first);
}

}  // namespace platform::web
