/*
 * Loads an ActiveX control by CLSID, requires it to be safe for scripting, and reads its dispatch
 * members and default event interface. Describe returns those members as JSON; Create also
 * activates the control in place in a frame window and connects an event sink. Invoke builds
 * arguments with DispatchArguments, calls through IDispatch and keeps each method result in
 * results_. Mirror joins those results with current property values. Release tears everything down
 * and leaves script_ null, which Invoke and Mirror check.
 */
#include "platform/web/hosted_control.h"


#include "platform/base/debug_output.h"
#include "platform/com/com_object.h"
#include "platform/com/control_site.h"
#include "platform/com/create_instance.h"
#include "platform/com/object_safety.h"
#include "platform/com/type_info.h"
#include "platform/web/dispatch_arguments.h"
#include "platform/web/page_value_conversion.h"

namespace platform::web {

using namespace platform::com;

namespace {

// Joins a step and the HRESULT's text, giving "cannot create the control: " followed by
// ResultText's words.
std::string Code(const char* step, HRESULT result) {
    return std::string(step) + ": " + ResultText(result);
}

// A page may script only a control that declares its dispatch interface
// safe for untrusted callers and accepts that option being set.
bool SafeForScripting(IUnknown* control) {
    ComPtr<IObjectSafety> safety;
    if (Failed(control->QueryInterface(IID_IObjectSafety, safety.PutVoid()))) return false;
    uint32_t supported = 0;
    uint32_t enabled = 0;
    // Only exactly S_OK passes; other success codes fail the check too.
    if (safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled) != S_OK) return false;
    if (!(supported & INTERFACESAFE_FOR_UNTRUSTED_CALLER)) return false;
    // The mask and the value are the same, so only this option is changed for IDispatch.
    return safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                             INTERFACESAFE_FOR_UNTRUSTED_CALLER) == S_OK;
}

// The members of the type `guid` in the library that holds `script`'s type.
std::optional<ControlMembers> MembersOf(ITypeInfo* interfaceInfo, const GUID& guid) {
    ComPtr<ITypeLib> library;
    uint32_t index = 0;
    // The event interface is looked up in the dispatch interface's own type library; events
    // declared in another library are not found.
    if (interfaceInfo->GetContainingTypeLib(reinterpret_cast<ITypeLib**>(library.PutVoid()), &index) != S_OK) {
        return std::nullopt;
    }
    ComPtr<ITypeInfo> info;
    if (library->GetTypeInfoOfGuid(guid, reinterpret_cast<ITypeInfo**>(info.PutVoid())) != S_OK) return std::nullopt;
    return ControlMembers::FromTypeInfo(info.Get());
}

}  // namespace

std::unique_ptr<HostedControl> HostedControl::Load(const CLSID& clsid, std::string& error) {
    std::unique_ptr<HostedControl> hosted(new HostedControl);
    // The control is created as IOleObject; IDispatch and IOleInPlaceObject are queried from it
    // later.
    HRESULT result = CoCreateInstance(clsid, nullptr, IID_IOleObject, hosted->control_.PutVoid());
    if (Failed(result)) {
        error = Code("cannot create the control", result);
        return nullptr;
    }
    if (!SafeForScripting(hosted->control_.Get())) {
        error = "the control is not safe for scripting";
        // Closes whatever was set up so far before the partly built object is destroyed.
        hosted->Release();
        return nullptr;
    }
    ComPtr<ITypeInfo> typeInfo;
    result = hosted->control_->QueryInterface(IID_IDispatch, hosted->script_.PutVoid());
    if (Succeeded(result)) {
        result = hosted->script_->GetTypeInfo(0, LOCALE_USER_DEFAULT, reinterpret_cast<ITypeInfo**>(typeInfo.PutVoid()));
    }
    // Without type information members stays empty; when every call succeeded but FromTypeInfo
    // gave nothing, the error uses E_FAIL.
    auto members = Succeeded(result) ? ControlMembers::FromTypeInfo(typeInfo.Get()) : std::nullopt;
    if (!members) {
        error = Code("no type information", Failed(result) ? result : E_FAIL);
        hosted->Release();
        return nullptr;
    }
    hosted->members_ = std::move(*members);
    // Events are optional: a control without them is still scripted.
    if (Succeeded(DefaultEventInterface(hosted->control_.Get(), &hosted->eventInterface_))) {
        if (auto events = MembersOf(typeInfo.Get(), hosted->eventInterface_)) hosted->events_ = std::move(*events);
    }
    return hosted;
}

std::optional<std::string> HostedControl::Describe(const CLSID& clsid, std::string& error) {
    // The control is loaded only to read its members and is released when loaded goes out of
    // scope.
    const std::unique_ptr<HostedControl> loaded = Load(clsid, error);
    if (!loaded) return std::nullopt;
    // The result has the form {"interface":{...},"events":{...}}.
    return "{\"interface\":" + loaded->members_.DescribeInterface() + ",\"events\":" + loaded->events_.DescribeEvents() +
           "}";
}

std::unique_ptr<HostedControl> HostedControl::Create(const CLSID& clsid, ui::Window frame, EventHandler onEvent,
                                                     std::string& error) {
    std::unique_ptr<HostedControl> hosted = Load(clsid, error);
    if (!hosted) return nullptr;
    hosted->onEvent_ = std::move(onEvent);
    HRESULT result = S_OK;
    if (!(hosted->eventInterface_ == IID_NULL)) {
        const IID& events = hosted->eventInterface_;
        // The sink's callback holds a raw pointer to this object; Release detaches the sink before
        // disconnecting it.
        HostedControl* self = hosted.get();
        ComPtr<IDispatch> sink;
        result = CreateComObject<ControlEventSink>(nullptr, IID_IDispatch, sink.PutVoid(), events,
                                                   [self](DISPID event, const DISPPARAMS& params) { self->OnEvent(event, params); });
        if (Succeeded(result)) {
            hosted->sink_ = ComPtr<ControlEventSink>(static_cast<ControlEventSink*>(sink.Get()));
            result = hosted->connection_.Connect(hosted->control_.Get(), events, sink.Get());
        }
        // A control whose events cannot be had is still scripted.
        if (Failed(result)) DebugOutput("web: " + Code("control events not connected", result));
    }

    // The site and the in-place activation use the frame's client area at creation; later sizes
    // come through Resize.
    const ui::Rect area = ui::GetClientRect(frame);
    result = CreateComObject<ControlSite>(nullptr, IID_IOleClientSite, hosted->site_.PutVoid(), frame, area);
    if (Succeeded(result)) result = hosted->control_->SetClientSite(hosted->site_.Get());
    if (Succeeded(result)) {
        result = hosted->control_->DoVerb(OLEIVERB_INPLACEACTIVATE, hosted->site_.Get(), 0, frame, &area);
    }
    if (Failed(result)) {
        error = Code("cannot activate the control", result);
        hosted->Release();
        return nullptr;
    }
    // The result is not checked: without IOleInPlaceObject, Resize does nothing and Release skips
    // deactivation.
    hosted->control_->QueryInterface(IID_IOleInPlaceObject, hosted->inPlace_.PutVoid());
    return hosted;
}

HostedControl::~HostedControl() { Release(); }

bool HostedControl::Invoke(const std::string& name, bool put, const std::vector<PageValue>& values,
                           std::string& error) {
    if (!script_) {
        error = "the control is released";
        return false;
    }
    const ControlMember* member = members_.Find(name);
    if (!member) {
        error = "no member " + name;
        return false;
    }
    DispatchArguments arguments;
    if (!arguments.Build(*member, put, values, error)) return false;
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception;
    uint32_t argumentError = 0;
    // Only a method call with a [retval] asks for a result; a put keeps nothing.
    const bool wantsResult = !put && member->hasResult;
    const HRESULT invoked = script_->Invoke(member->id, IID_NULL, LOCALE_USER_DEFAULT, arguments.Flags(),
                                            arguments.Params(), wantsResult ? &result : nullptr, &exception,
                                            &argumentError);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    if (Failed(invoked)) {
        error = Code((name + " failed").c_str(), invoked);
        VariantClear(&result);
        return false;
    }
    // Each method's latest result is kept under its name for Mirror; a later call overwrites it.
    if (wantsResult) results_[name] = VariantToPageValue(result);
    VariantClear(&result);
    return true;
}

std::map<std::string, PageValue> HostedControl::Mirror() {
    // Starts from the kept method results; a property of the same name overwrites its entry.
    std::map<std::string, PageValue> values = results_;
    if (!script_) return values;
    for (const ControlMember& member : members_.All()) {
        // Methods and write-only properties are skipped; a property whose get fails is left out,
        // not fatal.
        if (member.method || !member.readable) continue;
        DISPPARAMS none;
        VARIANT value;
        VariantInit(&value);
        if (Succeeded(script_->Invoke(member.id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value,
                                      nullptr, nullptr))) {
            values[member.name] = VariantToPageValue(value);
        }
        VariantClear(&value);
    }
    return values;
}

void HostedControl::Resize(const ui::Size& size) {
    if (!inPlace_) return;
    // The control sits at the frame's origin, with the same rectangle as position and clip.
    const ui::Rect area = ui::Rect::FromSize(0, 0, size.width, size.height);
    inPlace_->SetObjectRects(&area, &area);
}

void HostedControl::OnEvent(DISPID event, const DISPPARAMS& params) {
    const ControlMember* member = events_.FindById(event);
    // Events missing from events_, or arriving after Release cleared onEvent_, are dropped.
    if (!member || !onEvent_) return;
    std::vector<PageValue> arguments;
    // Invoke's arguments come last first.
    for (uint32_t i = params.cArgs; i > 0; --i) arguments.push_back(VariantToPageValue(params.rgvarg[i - 1]));
    onEvent_(member->name, arguments);
}

void HostedControl::Release() {
    // Cleared first so an event fired during the teardown below reaches no handler.
    onEvent_ = nullptr;
    if (sink_) sink_->Detach();
    connection_.Disconnect();
    sink_.Reset();
    // Deactivation comes before Close and before the client site is removed, so the control leaves
    // its window while its site still exists.
    if (inPlace_) inPlace_->InPlaceDeactivate();
    inPlace_.Reset();
    if (control_) {
        control_->Close(OLECLOSE_NOSAVE);
        control_->SetClientSite(nullptr);
    }
    site_.Reset();
    // A null script_ is what Invoke reports as released and what makes Mirror return only kept
    // results.
    script_.Reset();
    control_.Reset();
}

}  // namespace platform::web
