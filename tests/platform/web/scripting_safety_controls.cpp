// A component library of three controls that differ only in what they tell
// a page about scripting them: the com stand-in's test object (dispatch,
// type information, events) aggregated in an object that answers
// IOleObject (activation does nothing) and IObjectSafety as its class says:
//   kSafeControl       safe for untrusted callers (the test object's own);
//   kNoSafetyControl   no IObjectSafety at all;
//   kDataOnlyControl   safe for untrusted data only.
// Only the first may be scripted by a page.

#include <atomic>

#include "platform/com/library_class_object.h"
#include "platform/com/object_safety.h"
#include "platform/com/object_safety_options.h"
#include "platform/com/ole_object.h"
#include "tests/platform/com/test_object.h"
#include "tests/platform/web/scripting_safety_controls.h"

namespace {

using namespace platform::com;
namespace ui = platform::ui;

// Inner leaves IObjectSafety to the aggregated test object, None answers E_NOINTERFACE for it,
// DataOnly answers it from this object's own options.
enum class Safety { Inner, None, DataOnly };

// The outer object of an aggregate: it holds the reference count and the IUnknown identity, and
// passes each interface it does not answer itself to the inner test object.
class SafetyControl final : public IOleObject, public IObjectSafety {
public:
    explicit SafetyControl(Safety safety) : safety_(safety) {}

    // Creates the test object with this object as its controlling unknown; COM aggregation
    // requires asking the inner object for IID_IUnknown, which gives its non-delegating pointer.
    HRESULT Aggregate() { return comtest::TestObjectFactory().CreateInstance(Outer(), IID_IUnknown, reinterpret_cast<void**>(&inner_)); }

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // IUnknown and IOleObject both give the same IOleObject-based pointer, so identity checks
        // by IUnknown compare equal.
        if (iid == IID_IUnknown || iid == IID_IOleObject) {
            *object = Outer();
        } else if (iid == IID_IObjectSafety && safety_ != Safety::Inner) {
            if (safety_ == Safety::None) return E_NOINTERFACE;
            *object = static_cast<IObjectSafety*>(this);
        } else {
            // Until Aggregate succeeds inner_ is null and such requests fail.
            return inner_ ? inner_->QueryInterface(iid, object) : E_NOINTERFACE;
        }
        // Counts only interfaces answered here; the inner object's QueryInterface counts its own.
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++references_; }
    // The count is copied to a local before the delete, so the return touches no member.
    uint32_t Release() override {
        const uint32_t left = --references_;
        if (left == 0) {
            // The inner object's teardown must not bring the count here again.
            references_ = 1;
            if (inner_) inner_->Release();
            delete this;
        }
        return left;
    }

    HRESULT SetClientSite(IOleClientSite*) override { return S_OK; }
    HRESULT GetClientSite(IOleClientSite** site) override {
        if (site) *site = nullptr;
        return E_NOTIMPL;
    }
    HRESULT SetHostNames(const char16_t*, const char16_t*) override { return S_OK; }
    HRESULT Close(uint32_t) override { return S_OK; }
    HRESULT DoVerb(int32_t, IOleClientSite*, int32_t, ui::Window, const ui::Rect*) override { return S_OK; }
    HRESULT Update() override { return S_OK; }
    HRESULT IsUpToDate() override { return S_OK; }
    HRESULT GetUserClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT SetExtent(uint32_t, const ui::Size*) override { return E_NOTIMPL; }
    HRESULT GetExtent(uint32_t, ui::Size*) override { return E_NOTIMPL; }
    HRESULT Advise(IAdviseSink*, uint32_t*) override { return E_NOTIMPL; }
    HRESULT Unadvise(uint32_t) override { return E_NOTIMPL; }
    HRESULT GetMiscStatus(uint32_t, uint32_t* status) override {
        if (status) *status = 0;
        return S_OK;
    }

    HRESULT GetInterfaceSafetyOptions(const IID& iid, uint32_t* supported, uint32_t* enabled) override {
        return options_.Get(Outer(), iid, supported, enabled);
    }
    HRESULT SetInterfaceSafetyOptions(const IID& iid, uint32_t mask, uint32_t enabled) override {
        return options_.Set(Outer(), iid, mask, enabled);
    }

private:
    ~SafetyControl() = default;
    IUnknown* Outer() { return static_cast<IOleObject*>(this); }

    const Safety safety_;
    // Starts at 1 for the reference held by whoever called new.
    std::atomic<uint32_t> references_{1};
    IUnknown* inner_ = nullptr;
    // Untrusted-data safety, the options DataOnly reports.
    ObjectSafetyOptions options_{INTERFACESAFE_FOR_UNTRUSTED_DATA};
};

template <Safety safety>
HRESULT CreateControl(const IID& iid, void** object) {
    // Counts: 1 after new, 2 after a successful QueryInterface, 1 after the Release, held by the
    // caller; if Aggregate or QueryInterface fails, the Release drops it to 0 and deletes the
    // control.
    SafetyControl* control = new SafetyControl(safety);
    HRESULT result = control->Aggregate();
    if (Succeeded(result)) result = control->QueryInterface(iid, object);
    control->Release();
    return result;
}

LibraryClassObject g_safe(webtest::kSafeControl, CreateControl<Safety::Inner>);
LibraryClassObject g_noSafety(webtest::kNoSafetyControl, CreateControl<Safety::None>);
LibraryClassObject g_dataOnly(webtest::kDataOnlyControl, CreateControl<Safety::DataOnly>);

}  // namespace

// Exported with default visibility so it can be found by name in the loaded library; an unknown
// CLSID clears the out pointer and returns CLASS_E_CLASSNOTAVAILABLE.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid,
                                                                             void** object) {
    for (LibraryClassObject* classObject : {&g_safe, &g_noSafety, &g_dataOnly}) {
        if (clsid == classObject->clsid()) return ServeClassObject(*classObject, clsid, iid, object);
    }
    if (object) *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}
