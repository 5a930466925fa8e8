#pragma once
// IDispatch: late-bound calls by member id, what a page's script uses. The
// numbers (flags, special ids, the IID) keep the platform's values.
//
// Invoke's arguments arrive in REVERSE order: rgvarg[cArgs - 1] is the first
// parameter. Named arguments come first in rgvarg, their ids in
// rgdispidNamedArgs; a property put passes its value as the one named
// argument DISPID_PROPERTYPUT. puArgErr receives the index in rgvarg of the
// argument that failed to convert.

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace platform::com {

class ITypeInfo;

using DISPID = int32_t;
using LCID = uint32_t;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

inline constexpr uint16_t DISPATCH_METHOD = 0x1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 0x2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 0x4;
inline constexpr uint16_t DISPATCH_PROPERTYPUTREF = 0x8;

struct DISPPARAMS {
    VARIANT* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    uint32_t cArgs = 0;
    uint32_t cNamedArgs = 0;
};

// Filled when Invoke returns DISP_E_EXCEPTION; the receiver frees the BSTRs.
struct EXCEPINFO {
    uint16_t wCode = 0;
    uint16_t wReserved = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    BSTR bstrHelpFile = nullptr;
    uint32_t dwHelpContext = 0;
    void* pvReserved = nullptr;
    void* pfnDeferredFillIn = nullptr;
    HRESULT scode = 0;  // the member's own failure code
};

// {00020400-0000-0000-C000-000000000046}
inline constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IDispatch : public IUnknown {
public:
    // 1 when type information is offered, else 0.
    virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
    // The interface's type information (index 0 only: DISP_E_BADINDEX).
    virtual HRESULT GetTypeInfo(uint32_t index, LCID locale, ITypeInfo** typeInfo) = 0;
    // names[0] is a member, names[1..] its parameters; each id, or
    // DISPID_UNKNOWN and DISP_E_UNKNOWNNAME. `iid` must be IID_NULL.
    virtual HRESULT GetIDsOfNames(const IID& iid, const char16_t* const* names, uint32_t count, LCID locale,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, const IID& iid, LCID locale, uint16_t flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, uint32_t* argumentError) = 0;

protected:
    ~IDispatch() = default;
};

}  // namespace platform::com
