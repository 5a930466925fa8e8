#pragma once
// A small scriptable object built from the com object model the way a
// control is: one dispatch table for its dual interface ITestObject, an
// event interface _ITestEvents raised through a connection point, a type
// library holding both and the class, aggregation, and a class factory
// counting into its own ModuleCounter.
//
// ITestObject (dispids):
//   1 Add(a: I4, b: I4, [out, retval] sum: I4)        a + b (E_INVALIDARG on overflow)
//   2 Title (get/put BSTR)
//   3 Split(value: R8, [out] whole: I4*, [out, retval] rest: R8)
//   4 SeekPos(nTime: UI4)                              stores nTime (0 as 1)
//   5 Position (get I4)                                what SeekPos stored
//   6 Ring(n: I4)                                      raises Ping(n), then Bang
//   7 Enabled (get/put VARIANT_BOOL)
// _ITestEvents: 1 Ping(n: I4), 2 Bang(). Also IProvideClassInfo2 and IObjectSafety
// (safe for untrusted callers only).

#include "platform/com/class_factory.h"
#include "platform/com/dispatch.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/module_counter.h"
#include "platform/com/table_type_lib.h"

namespace comtest {

using platform::com::BSTR;
using platform::com::HRESULT;
using platform::com::VARIANT_BOOL;

// {6A3E0C51-2B7D-4F19-9C42-7D1E5B8A0F31}
inline constexpr platform::com::IID IID_ITestObject{0x6A3E0C51, 0x2B7D, 0x4F19, {0x9C, 0x42, 0x7D, 0x1E, 0x5B, 0x8A, 0x0F, 0x31}};
// {6A3E0C52-2B7D-4F19-9C42-7D1E5B8A0F31}
inline constexpr platform::com::IID DIID_ITestEvents{0x6A3E0C52, 0x2B7D, 0x4F19, {0x9C, 0x42, 0x7D, 0x1E, 0x5B, 0x8A, 0x0F, 0x31}};
// {6A3E0C53-2B7D-4F19-9C42-7D1E5B8A0F31}
inline constexpr platform::com::CLSID CLSID_TestObject{0x6A3E0C53, 0x2B7D, 0x4F19, {0x9C, 0x42, 0x7D, 0x1E, 0x5B, 0x8A, 0x0F, 0x31}};
// {6A3E0C54-2B7D-4F19-9C42-7D1E5B8A0F31}
inline constexpr platform::com::GUID LIBID_TestLib{0x6A3E0C54, 0x2B7D, 0x4F19, {0x9C, 0x42, 0x7D, 0x1E, 0x5B, 0x8A, 0x0F, 0x31}};

class ITestObject : public platform::com::IDispatch {
public:
    virtual HRESULT Add(int32_t a, int32_t b, int32_t* sum) = 0;
    virtual HRESULT get_Title(BSTR* title) = 0;
    virtual HRESULT put_Title(BSTR title) = 0;
    virtual HRESULT Split(double value, int32_t* whole, double* rest) = 0;
    virtual HRESULT SeekPos(uint32_t nTime) = 0;
    virtual HRESULT get_Position(int32_t* position) = 0;
    virtual HRESULT Ring(int32_t n) = 0;
    virtual HRESULT get_Enabled(VARIANT_BOOL* enabled) = 0;
    virtual HRESULT put_Enabled(VARIANT_BOOL enabled) = 0;

protected:
    ~ITestObject() = default;
};

extern const platform::com::DispatchInterface kTestObjectTable;
extern const platform::com::DispatchInterface kTestEventsTable;
extern const platform::com::TypeLibrary kTestLibrary;

// The library's one type library object, live objects and factory.
platform::com::TableTypeLib& TestTypeLib();
platform::com::ModuleCounter& TestModule();
platform::com::ClassFactory& TestObjectFactory();

}  // namespace comtest
