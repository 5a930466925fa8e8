#pragma once
// VARIANT: the tagged value of scripted calls, with the type tags and the
// conversions a script's arguments need. Tags keep the platform's numbers.
//
// Ownership: a VARIANT owns its BSTR and holds one reference on its
// DISPATCH or UNKNOWN pointer; VariantClear gives them back. A BYREF value
// only points at storage its creator owns and owns nothing.

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

namespace platform::com {

class IUnknown;
class IDispatch;

using VARTYPE = uint16_t;
// The platform's boolean: -1 true, 0 false (anything else reads as true).
using VARIANT_BOOL = int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;  // in type information only (no value)
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;  // only with VT_BYREF, and in type information
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_UI4 = 19;
inline constexpr VARTYPE VT_VOID = 24;     // type information: no result
inline constexpr VARTYPE VT_HRESULT = 25;  // type information: the result code
inline constexpr VARTYPE VT_PTR = 26;      // type information: a pointer
inline constexpr VARTYPE VT_BYREF = 0x4000;
inline constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

// VariantChangeType flags.
inline constexpr uint16_t VARIANT_NOVALUEPROP = 0x1;
inline constexpr uint16_t VARIANT_ALPHABOOL = 0x2;  // BOOL to BSTR as "True"/"False", not "-1"/"0"

struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    uint16_t wReserved1 = 0;
    uint16_t wReserved2 = 0;
    uint16_t wReserved3 = 0;
    union {
        int16_t iVal;
        int32_t lVal;
        uint32_t ulVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IDispatch* pdispVal;
        IUnknown* punkVal;
        int16_t* piVal;
        int32_t* plVal;
        uint32_t* pulVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
        IDispatch** ppdispVal;
        IUnknown** ppunkVal;
        VARIANT* pvarVal;
        void* byref;
        uint64_t bits = 0;
    };
};

// True for the value types above (with or without VT_BYREF; VT_VARIANT only
// by reference).
constexpr bool IsSupportedVarType(VARTYPE vt) {
    const bool byReference = (vt & VT_BYREF) != 0;
    switch (static_cast<VARTYPE>(vt & ~VT_BYREF)) {
        case VT_EMPTY:
            return !byReference;
        case VT_I2:
        case VT_I4:
        case VT_UI4:
        case VT_R8:
        case VT_BOOL:
        case VT_BSTR:
        case VT_DISPATCH:
        case VT_UNKNOWN:
            return true;
        case VT_VARIANT:
            return byReference;
        default:
            return false;
    }
}

// EMPTY, nothing owned.
void VariantInit(VARIANT* value);
// Frees what `value` owns and leaves it EMPTY. DISP_E_BADVARTYPE (and
// nothing changed) for a tag this stand-in does not know; E_POINTER for null.
HRESULT VariantClear(VARIANT* value);
// `destination` := a copy of `source` (its own BSTR, an added reference);
// what `destination` held is cleared first. A BYREF source is copied as the
// same reference.
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);
// Like VariantCopy, but a BYREF source is copied as the value it points at.
HRESULT VariantCopyInd(VARIANT* destination, const VARIANT* source);
// `destination` := `source` converted to `vt` (not BYREF); `destination`
// may be `source`. A BYREF source is read through. Results:
//   DISP_E_TYPEMISMATCH  text that is not a number (or boolean), an object
//                        where a value is wanted, a missing interface
//   DISP_E_OVERFLOW      a number outside the target's range (R8 is rounded
//                        half to even first; NaN overflows)
//   DISP_E_BADVARTYPE    a tag this stand-in does not know
// On failure `destination` is unchanged.
HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, uint16_t flags, VARTYPE vt);

// Builders for tests and callers filling arguments. The BSTR and interface
// forms take a copy / add a reference.
VARIANT MakeI2(int16_t value);
VARIANT MakeI4(int32_t value);
VARIANT MakeUI4(uint32_t value);
VARIANT MakeR8(double value);
VARIANT MakeBool(bool value);
VARIANT MakeBstr(std::u16string_view text);
VARIANT MakeDispatch(IDispatch* value);
VARIANT MakeUnknown(IUnknown* value);
// A BYREF to `target` (VT_BYREF | vt); owns nothing.
VARIANT MakeByRef(VARTYPE vt, void* target);

}  // namespace platform::com
