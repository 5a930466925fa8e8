#pragma once
// What the player control's component tests share: calls made the way a
// page's script makes them (by name, arguments last first, puts with the
// named DISPID_PROPERTYPUT), a sink of the control's events that a test can
// make misbehave, a minimal container site for in-place activation, an
// object that aggregates either class, and a fixture with the control
// activated in a headless window.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pellorin/control_classes.h"
#include "pellorin/kvdplayerctrl.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/object_root.h"
#include "platform/com/ole_in_place.h"
#include "platform/com/ole_object.h"
#include "platform/com/variant.h"
#include "tests/pellorin/player_fixture.h"
#include "tests/platform/com/test_outer.h"

namespace pellorintest {

namespace com = platform::com;

// A script's flags for a getter.
inline constexpr uint16_t kScriptGet = com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET;

// One late-bound call's outcome.
struct ScriptResult {
    com::HRESULT hr = com::S_OK;
    com::VARIANT value{};  // owned: cleared by the destructor
    uint32_t argumentError = 0xFFFFFFFF;
    ScriptResult() = default;
    ScriptResult(const ScriptResult&) = delete;
    ScriptResult(ScriptResult&& other) noexcept;
    ~ScriptResult();
};

// Calls on an object's IDispatch as a script does.
class Script {
public:
    explicit Script(com::IDispatch* object) : object_(object) {}
    // The id of `name` (any case); DISPID_UNKNOWN when unknown.
    com::DISPID IdOf(const std::u16string& name) const;
    // Invokes `id` with `arguments` given first to last (each cleared after).
    ScriptResult Call(com::DISPID id, uint16_t flags, std::vector<com::VARIANT> arguments = {}) const;
    ScriptResult Call(const std::u16string& name, uint16_t flags, std::vector<com::VARIANT> arguments = {}) const {
        return Call(IdOf(name), flags, std::move(arguments));
    }
    // A property put by name with the value as the named argument.
    com::HRESULT Put(const std::u16string& name, com::VARIANT value) const;

private:
    com::IDispatch* object_;
};

// A sink of _IKVDPlayerCtrlEvents: logs "name:PlayStateChange 1",
// "name:SeekPosOver", "name:PosChange 1000", then runs `action`.
class EventSink : public com::ObjectRoot, public com::IDispatch {
public:
    static com::ModuleCounter& Live();
    // A new sink, one reference.
    static EventSink* Make(const std::string& name, std::vector<std::string>& log);

    EventSink(com::IUnknown* outer, std::string name, std::vector<std::string>& log);
    std::function<void(com::DISPID)> action;

    com::HRESULT GetTypeInfoCount(uint32_t* count) override;
    com::HRESULT GetTypeInfo(uint32_t, com::LCID, com::ITypeInfo**) override { return com::E_NOTIMPL; }
    com::HRESULT GetIDsOfNames(const com::IID&, const char16_t* const*, uint32_t, com::LCID, com::DISPID*) override {
        return com::E_NOTIMPL;
    }
    com::HRESULT Invoke(com::DISPID id, const com::IID& iid, com::LCID, uint16_t flags, com::DISPPARAMS* params,
                        com::VARIANT* result, com::EXCEPINFO*, uint32_t*) override;

protected:
    void* FindInterface(const com::IID& iid) override;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

// A container's site for one control: its window and the control's place
// in it; logs the in-place notices it gets ("CanInPlaceActivate", ...).
class TestSite : public com::ObjectRoot, public com::IOleClientSite, public com::IOleInPlaceSite {
public:
    static TestSite* Make(ui::Window window, ui::Rect position);

    TestSite(com::IUnknown* outer, ui::Window window, ui::Rect position);
    std::vector<std::string> notices;
    bool refuseActivation = false;

    com::HRESULT SaveObject() override { return com::S_OK; }
    com::HRESULT ShowObject() override { return com::S_OK; }
    com::HRESULT OnShowWindow(bool) override { return com::S_OK; }
    com::HRESULT RequestNewObjectLayout() override { return com::E_NOTIMPL; }
    com::HRESULT GetWindow(ui::Window* window) override;
    com::HRESULT ContextSensitiveHelp(bool) override { return com::E_NOTIMPL; }
    com::HRESULT CanInPlaceActivate() override;
    com::HRESULT OnInPlaceActivate() override;
    com::HRESULT OnUIActivate() override;
    com::HRESULT GetWindowContext(com::IOleInPlaceFrame** frame, com::IOleInPlaceUIWindow** document,
                                  ui::Rect* position, ui::Rect* clip, com::OLEINPLACEFRAMEINFO* info) override;
    com::HRESULT Scroll(ui::Size) override { return com::E_NOTIMPL; }
    com::HRESULT OnUIDeactivate(bool) override;
    com::HRESULT OnInPlaceDeactivate() override;
    com::HRESULT DiscardUndoState() override { return com::E_NOTIMPL; }
    com::HRESULT DeactivateAndUndo() override { return com::E_NOTIMPL; }
    com::HRESULT OnPosRectChange(const ui::Rect*) override { return com::E_NOTIMPL; }

protected:
    void* FindInterface(const com::IID& iid) override;

private:
    ui::Window window_;
    ui::Rect position_;
};

// A control made through CreateKVDPlayerCtrl, its site on window_, activated
// in place over the whole window (engine_ is its engine), and one sink
// advised that logs into log_ as "page".
class ActiveControlTest : public PlayerTest {
protected:
    void MakeEngine() override;
    void TearDown() override;

    // Activates the control in place in window_ (the site's window).
    void Activate();
    pellorin::CKVDPlayerCtrl& Control() { return *static_cast<pellorin::CKVDPlayerCtrl*>(control_.Get()); }
    // A new sink advised on the control's events; its cookie in *cookie.
    EventSink* AdviseSink(const std::string& name, uint32_t* cookie = nullptr);
    com::IConnectionPoint* Point() const { return point_.Get(); }
    // Drops every reference the test holds on the control (its own, the
    // connection point's, the engine), as a page that lets go of it does:
    // the control goes now, its window and run with it.
    void LetGoOfControl();

    com::ComPtr<pellorin::IKVDPlayerCtrl> control_;
    // The site (its client-site face holds the reference).
    TestSite* site_ = nullptr;
    com::ComPtr<com::IOleClientSite> siteReference_;
    com::ComPtr<com::IConnectionPoint> point_;
    std::vector<std::string> log_;
    com::ComPtr<EventSink> page_;
};

}  // namespace pellorintest
