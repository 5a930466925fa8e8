#pragma once
// IUnknown and IClassFactory: the two interfaces every component of the
// suite shares. Interfaces are abstract classes whose objects count their
// references; an object deletes itself when the count falls to 0. Objects
// cross library boundaries only as interface pointers, and every library of
// the suite is built by the same compiler, so the virtual-call layout is the
// component contract.
//
// Rules, as on the platform the system was written for: QueryInterface
// hands out an added reference (or E_NOINTERFACE and null); whoever holds a
// pointer releases it once. Reference counts are atomic, so pointers may be
// passed between threads.

#include <cstdint>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace platform::com {

// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000001-0000-0000-C000-000000000046}
inline constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IUnknown {
public:
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;  // only Release deletes
};

class IClassFactory : public IUnknown {
public:
    // Makes a new object and returns its `iid` interface. A non-null `outer`
    // asks for the object aggregated in it: `iid` must then be IID_IUnknown
    // (the inner unknown); a class that is not aggregatable, or another
    // `iid`, gives CLASS_E_NOAGGREGATION.
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
    // Counts a lock on the library (its DllCanUnloadNow says S_FALSE while
    // one is held); libraries stay loaded anyway (create_instance.h).
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

}  // namespace platform::com
