// control_host: hosts the player control the way a courseware page does.
// It creates the control through the component registry by CLSID or
// ProgID, activates it in place in its window (the host's client and
// in-place sites, platform/com/control_site.h), connects to its default
// event interface, then, by name as a script would, sets ShowProgressBar
// and FileName and calls Start. It prints "ready", then each event as a
// line ("PlayStateChange 1", "SeekPosOver", "PosChange 1000"). Closing the
// window deactivates the control and ends the host.
//
//   control_host [--class CLSID-or-ProgID] RECORDING
//
// The class defaults to "Pellorin.KVDPlayerCtrl"; the window's client area
// is 320 x 260 at (40, 30). Exit 1 when a step fails (its result printed as
// 0x%08X), 2 for a wrong command line.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/base/text.h"
#include "platform/com/class_registry.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/control_site.h"
#include "platform/com/create_instance.h"
#include "platform/com/event_connection.h"
#include "platform/ui/window.h"
#include "platform/com/control_event_sink.h"
#include "tools/host_window/host_window.h"
#include "tools/control_host/event_printer.h"
#include "tools/control_host/script_calls.h"

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

int Fail(const char* step, com::HRESULT result) {
    std::fprintf(stderr, "control_host: %s: %s\n", step, com::ResultText(result).c_str());
    return 1;
}

// The class named by a CLSID in braces or by a ProgID.
com::HRESULT ClassOf(const std::string& name, com::CLSID* clsid) {
    if (name.starts_with("{")) {
        const auto parsed = com::ParseGuid(name);
        if (!parsed) return com::CO_E_CLASSSTRING;
        *clsid = *parsed;
        return com::S_OK;
    }
    return com::CLSIDFromProgID(name, clsid);
}

com::HRESULT ConnectEvents(com::IUnknown* control, com::EventConnection& connection) {
    com::IID events{};
    com::HRESULT result = com::DefaultEventInterface(control, &events);
    com::ComPtr<com::IDispatch> printer;
    if (com::Succeeded(result)) {
        result = com::CreateComObject<com::ControlEventSink>(
            nullptr, com::IID_IDispatch, printer.PutVoid(), events,
            [](com::DISPID member, const com::DISPPARAMS& params) {
                control_host::PrintLine(control_host::EventLine(member, params).c_str());
            });
    }
    if (com::Succeeded(result)) result = connection.Connect(control, events, printer.Get());
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    std::string className = "Pellorin.KVDPlayerCtrl";
    std::string recording;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--class" && i + 1 < argc) {
            className = argv[++i];
        } else if (recording.empty() && !argument.starts_with("--")) {
            recording = argument;
        } else {
            recording.clear();
            break;
        }
    }
    if (recording.empty()) {
        std::fprintf(stderr, "usage: control_host [--class CLSID-or-ProgID] RECORDING\n");
        return 2;
    }

    com::CLSID clsid{};
    com::HRESULT result = ClassOf(className, &clsid);
    if (com::Failed(result)) return Fail(("no class " + className).c_str(), result);
    com::ComPtr<com::IOleObject> control;
    result = com::CoCreateInstance(clsid, nullptr, com::IID_IOleObject, control.PutVoid());
    if (com::Failed(result)) return Fail("cannot create the control", result);

    // The window: closing it deactivates the control first, so the control's
    // window and engine go before the host's.
    com::ComPtr<com::IOleInPlaceObject> inPlace;
    const ui::Window host = tools::CreateHostWindow(
        "kvd control host", {.onSize =
                                 [&](int width, int height) {
                                     if (!inPlace) return;
                                     const ui::Rect area = ui::Rect::FromSize(0, 0, width, height);
                                     inPlace->SetObjectRects(&area, &area);
                                 },
                             .onClose =
                                 [&] {
                                     if (inPlace) inPlace->InPlaceDeactivate();
                                 }});
    if (host == ui::Window::None) return Fail("cannot create the window", com::E_FAIL);
    const ui::Rect area = ui::GetClientRect(host);

    com::ComPtr<com::IOleClientSite> site;
    result = com::CreateComObject<com::ControlSite>(nullptr, com::IID_IOleClientSite, site.PutVoid(), host, area);
    if (com::Succeeded(result)) result = control->SetClientSite(site.Get());
    if (com::Succeeded(result)) result = control->DoVerb(com::OLEIVERB_INPLACEACTIVATE, site.Get(), 0, host, &area);
    if (com::Failed(result)) return Fail("cannot activate the control", result);
    control->QueryInterface(com::IID_IOleInPlaceObject, inPlace.PutVoid());

    com::EventConnection events;
    result = ConnectEvents(control.Get(), events);
    if (com::Failed(result)) return Fail("cannot connect to the control's events", result);

    com::ComPtr<com::IDispatch> script;
    result = control->QueryInterface(com::IID_IDispatch, script.PutVoid());
    if (com::Succeeded(result)) result = control_host::PutProperty(script.Get(), u"ShowProgressBar", com::MakeBool(true));
    if (com::Succeeded(result)) {
        result = control_host::PutProperty(script.Get(), u"FileName", com::MakeBstr(platform::Utf8ToUtf16(recording)));
    }
    com::VARIANT started;
    if (com::Succeeded(result)) result = control_host::CallMethod(script.Get(), u"Start", &started);
    com::VariantClear(&started);
    if (com::Failed(result)) return Fail("cannot script the control", result);
    control_host::PrintLine("ready");

    const int exitCode = tools::RunHostLoop();

    events.Disconnect();
    inPlace.Reset();
    control->Close(com::OLECLOSE_NOSAVE);
    control->SetClientSite(nullptr);
    script.Reset();
    control.Reset();
    return exitCode;
}
