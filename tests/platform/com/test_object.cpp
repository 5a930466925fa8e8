/*
 * Implements the scriptable TestObject and the static tables that describe it. Each dispatch
 * member entry pairs a dispid, name, invoke kind and parameter list with a lambda that unpacks
 * DispatchCall arguments by position and calls the matching ITestObject method, so a call through
 * IDispatch ends in the same C++ method a vtable caller reaches. The same tables feed the type
 * library, and the object takes its ITestObject type info from that library. TestTypeLib,
 * TestModule and TestObjectFactory are built on first use, and the factory creates objects that
 * count into TestModule.
 */
#include "tests/platform/com/test_object.h"

#include <cmath>
#include <limits>

#include "platform/com/bstr.h"
#include "platform/com/class_info.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch_call.h"
#include "platform/com/object_root.h"
#include "platform/com/object_safety_options.h"
#include "platform/com/table_dispatch.h"

namespace comtest {

using namespace platform::com;

namespace {

// The static_cast does no check; it is correct only when the IDispatch handed to a handler is the
// ITestObject subobject of a TestObject.
ITestObject* Self(IDispatch* self) { return static_cast<ITestObject*>(self); }

// The index each lambda passes to DispatchCall is the position in these arrays, so reordering an
// entry here means changing the matching accessor index in kMembers.
constexpr DispatchParam kAddParams[] = {{"a", VT_I4, PARAMFLAG_FIN},
                                        {"b", VT_I4, PARAMFLAG_FIN},
                                        {"sum", VT_BYREF | VT_I4, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}};
constexpr DispatchParam kGetTitleParams[] = {{"pVal", VT_BYREF | VT_BSTR, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}};
// A property put takes a single unnamed input.
constexpr DispatchParam kPutTitleParams[] = {{nullptr, VT_BSTR, PARAMFLAG_FIN}};
constexpr DispatchParam kSplitParams[] = {{"value", VT_R8, PARAMFLAG_FIN},
                                          {"whole", VT_BYREF | VT_I4, PARAMFLAG_FOUT},
                                          {"rest", VT_BYREF | VT_R8, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}};
constexpr DispatchParam kSeekParams[] = {{"nTime", VT_UI4, PARAMFLAG_FIN}};
constexpr DispatchParam kPositionParams[] = {{"pVal", VT_BYREF | VT_I4, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}};
constexpr DispatchParam kRingParams[] = {{"n", VT_I4, PARAMFLAG_FIN}};
constexpr DispatchParam kGetEnabledParams[] = {{"pVal", VT_BYREF | VT_BOOL, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}};
constexpr DispatchParam kPutEnabledParams[] = {{nullptr, VT_BOOL, PARAMFLAG_FIN}};

// Title and Enabled each appear twice under one dispid, and the invoke kind tells the get entry
// from the put entry.
constexpr DispatchMember kMembers[] = {
    {1, "Add", INVOKE_FUNC, kAddParams, "method Add",
     [](IDispatch* s, DispatchCall& c) { return Self(s)->Add(c.I4(0), c.I4(1), c.OutI4(2)); }},
    {2, "Title", INVOKE_PROPERTYGET, kGetTitleParams, "property Title",
     [](IDispatch* s, DispatchCall& c) { return Self(s)->get_Title(c.OutBstr(0)); }},
    {2, "Title", INVOKE_PROPERTYPUT, kPutTitleParams, "property Title",
     [](IDispatch* s, DispatchCall& c) { return Self(s)->put_Title(c.Bstr(0)); }},
    {3, "Split", INVOKE_FUNC, kSplitParams, "method Split",
     [](IDispatch* s, DispatchCall& c) { return Self(s)->Split(c.R8(0), c.OutI4(1), c.OutR8(2)); }},
    {4, "SeekPos", INVOKE_FUNC, kSeekParams, "method SeekPos",
     [](IDispatch* s, DispatchCall& c) { return Self(s)->SeekPos(c.UI4(0)); }},
    {5, "Position", INVOKE_PROPERTYGET, kPositionParams, "property Position",
     [](IDispatch* s, DispatchCall& c) { return Self(s)->get_Position(c.OutI4(0)); }},
    {6, "Ring", INVOKE_FUNC, kRingParams, "method Ring",
     [](IDispatch* s, DispatchCall& c) { return Self(s)->Ring(c.I4(0)); }},
    {7, "Enabled", INVOKE_PROPERTYGET, kGetEnabledParams, "property Enabled",
     [](IDispatch* s, DispatchCall& c) { return Self(s)->get_Enabled(c.OutBool(0)); }},
    {7, "Enabled", INVOKE_PROPERTYPUT, kPutEnabledParams, "property Enabled",
     [](IDispatch* s, DispatchCall& c) { return Self(s)->put_Enabled(c.Bool(0)); }},
};

constexpr DispatchParam kPingParams[] = {{"n", VT_I4, PARAMFLAG_FIN}};
// Event entries carry no handler because the object only raises them. Ring fires dispid 1 with one
// argument and dispid 2 with none.
constexpr DispatchMember kEvents[] = {
    {1, "Ping", INVOKE_FUNC, kPingParams, "method Ping"},
    {2, "Bang", INVOKE_FUNC, {}, "method Bang"},
};

constexpr ImplementedInterface kTestObjectInterfaces[] = {
    {&kTestObjectTable, IMPLTYPEFLAG_FDEFAULT},
    {&kTestEventsTable, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
constexpr CoClassEntry kClasses[] = {
    {CLSID_TestObject, "TestObject", "TestObject Class", TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL,
     kTestObjectInterfaces},
};
constexpr const DispatchInterface* kInterfaces[] = {&kTestObjectTable, &kTestEventsTable};

class TestObject : public ObjectRoot,
                   public TableDispatch<ITestObject>,
                   public IConnectionPointContainer,
                   public IProvideClassInfo2,
                   public IObjectSafety {
public:
    // outer is the aggregating object or null. The object counts into TestModule, and its dispatch
    // type info comes from the shared TestTypeLib.
    explicit TestObject(IUnknown* outer)
        : ObjectRoot(outer, &TestModule()),
          TableDispatch<ITestObject>(kTestObjectTable, TestTypeLib().InfoOf(kTestObjectTable)),
          events_(*this, DIID_ITestEvents) {}

    HRESULT Add(int32_t a, int32_t b, int32_t* sum) override {
        if (!sum) return E_POINTER;
        int32_t result = 0;
        // With a = 2147483647 and b = 1 the builtin reports overflow, so the call returns
        // E_INVALIDARG and leaves *sum untouched.
        if (__builtin_add_overflow(a, b, &result)) return E_INVALIDARG;
        *sum = result;
        return S_OK;
    }
    HRESULT get_Title(BSTR* title) override {
        if (!title) return E_POINTER;
        *title = Bstr(title_.View()).Detach();
        return S_OK;
    }
    HRESULT put_Title(BSTR title) override {
        // The incoming string is copied, so the caller still owns and frees title.
        title_ = Bstr(BstrView(title));
        return S_OK;
    }
    HRESULT Split(double value, int32_t* whole, double* rest) override {
        if (!whole || !rest) return E_POINTER;
        const double integral = std::trunc(value);
        // The negated form also rejects NaN, because every comparison with NaN is false. Infinity
        // fails the test as well. For 3.75 the result is whole 3 and rest 0.75, and for -3.75 it
        // is -3 and -0.75.
        if (!(std::abs(integral) <= std::numeric_limits<int32_t>::max())) return E_INVALIDARG;
        *whole = static_cast<int32_t>(integral);
        *rest = value - integral;
        return S_OK;
    }
    HRESULT SeekPos(uint32_t nTime) override {
        // Zero is stored as 1. Values above 2147483647 become negative after the cast, so
        // 4294967295 reads back from Position as -1.
        position_ = static_cast<int32_t>(nTime == 0 ? 1 : nTime);
        return S_OK;
    }
    HRESULT get_Position(int32_t* position) override {
        if (!position) return E_POINTER;
        *position = position_;
        return S_OK;
    }
    HRESULT Ring(int32_t n) override {
        // A sink may let go of the last reference in the first event; the
        // second still needs the object.
        const ComPtr<IUnknown> keepAlive(ControllingUnknown());
        VARIANT argument = MakeI4(n);
        // Ping receives the single I4 argument.
        events_.Fire(1, {&argument, 1});
        events_.Fire(2, {});
        return S_OK;
    }
    HRESULT get_Enabled(VARIANT_BOOL* enabled) override {
        if (!enabled) return E_POINTER;
        *enabled = enabled_;
        return S_OK;
    }
    HRESULT put_Enabled(VARIANT_BOOL enabled) override {
        // Any nonzero input is stored as VARIANT_TRUE, so get_Enabled only ever returns
        // VARIANT_TRUE or VARIANT_FALSE.
        enabled_ = enabled ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override {
        // events_ is the only connection point, so only DIID_ITestEvents can be found.
        ConnectionPoint* const points[] = {&events_};
        return FindConnectionPointIn(points, iid, point);
    }

    HRESULT GetClassInfo(ITypeInfo** typeInfo) override {
        if (!typeInfo) return E_POINTER;
        *typeInfo = TestTypeLib().InfoOfGuid(CLSID_TestObject);
        (*typeInfo)->AddRef();
        return S_OK;
    }
    HRESULT GetGUID(uint32_t kind, GUID* guid) override {
        if (!guid) return E_POINTER;
        // Only the default source dispatch IID is supported, and every other kind is rejected.
        if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
        *guid = DIID_ITestEvents;
        return S_OK;
    }

    HRESULT GetInterfaceSafetyOptions(const IID& iid, uint32_t* supported, uint32_t* enabled) override {
        // The controlling unknown is passed, so under aggregation the options are checked against
        // the outer object.
        return safety_.Get(ControllingUnknown(), iid, supported, enabled);
    }
    HRESULT SetInterfaceSafetyOptions(const IID& iid, uint32_t mask, uint32_t enabled) override {
        return safety_.Set(ControllingUnknown(), iid, mask, enabled);
    }

protected:
    void* FindInterface(const IID& iid) override {
        // IDispatch maps to the ITestObject subobject because ITestObject is the dual interface
        // that derives from it.
        if (iid == IID_IDispatch || iid == IID_ITestObject) return static_cast<ITestObject*>(this);
        if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
        // IProvideClassInfo is answered with the IProvideClassInfo2 pointer, which derives from
        // it. Unknown IIDs return nullptr.
        if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) {
            return static_cast<IProvideClassInfo2*>(this);
        }
        if (iid == IID_IObjectSafety) return static_cast<IObjectSafety*>(this);
        return nullptr;
    }

private:
    ConnectionPoint events_;
    ObjectSafetyOptions safety_{INTERFACESAFE_FOR_UNTRUSTED_CALLER};
    Bstr title_;
    int32_t position_ = 0;
    VARIANT_BOOL enabled_ = VARIANT_FALSE;
};

}  // namespace

const DispatchInterface kTestObjectTable{IID_ITestObject, "ITestObject", "ITestObject Interface", TKIND_INTERFACE,
                                         TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION |
                                             TYPEFLAG_FDISPATCHABLE,
                                         kMembers};
const DispatchInterface kTestEventsTable{DIID_ITestEvents, "_ITestEvents", "_ITestEvents Interface",
                                         TKIND_DISPATCH, 0, kEvents};
const TypeLibrary kTestLibrary{LIBID_TestLib, "TestLib", "Test 1.0 Type Library", 1, 0, 0x409, kInterfaces,
                               kClasses};

TableTypeLib& TestTypeLib() {
    // The library is built once on first call, and function-local static initialization is
    // thread-safe.
    static TableTypeLib library(kTestLibrary);
    return library;
}

ModuleCounter& TestModule() {
    static ModuleCounter module;
    return module;
}

ClassFactory& TestObjectFactory() {
    // Aggregation is allowed, so the factory can pass an outer unknown to the TestObject
    // constructor.
    static ClassFactory factory(CLSID_TestObject, TestModule(), &CreateComObject<TestObject>,
                                ClassFactory::Aggregation::Allowed);
    return factory;
}

}  // namespace comtest
