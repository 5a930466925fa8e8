/*
 * Builds, copies and clears VARIANTs while keeping their ownership rules: a VT_BSTR value owns its
 * string, and a VT_DISPATCH or VT_UNKNOWN value holds one reference. The Make functions create
 * values that own what they carry. VariantClear gives up that ownership, and VariantCopy and
 * VariantCopyInd both build their result through CopyValue.
 */
#include "platform/com/variant.h"

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"

namespace platform::com {
namespace {

// A plain copy of `source` into `destination` (already cleared), taking its
// own BSTR and reference.
HRESULT CopyValue(VARIANT* destination, const VARIANT& source) {
    // The copy starts as a plain copy of every field. A BSTR is then duplicated by its stored
    // length, not by its terminator, so both values own separate strings of the same length.
    VARIANT copy = source;
    if (copy.vt == VT_BSTR && copy.bstrVal) {
        copy.bstrVal = SysAllocStringLen(source.bstrVal, SysStringLen(source.bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if ((copy.vt == VT_DISPATCH || copy.vt == VT_UNKNOWN) && copy.punkVal) {
        // Each branch adds the reference that VariantClear on the copy will later release.
        if (copy.vt == VT_DISPATCH) {
            copy.pdispVal->AddRef();
        } else {
            copy.punkVal->AddRef();
        }
    }
    *destination = copy;
    return S_OK;
}

template <class T>
VARIANT Tagged(VARTYPE vt, T VARIANT::*field, T value) {
    VARIANT v;
    v.vt = vt;
    v.*field = value;
    return v;
}

}  // namespace

void VariantInit(VARIANT* value) {
    if (value) *value = VARIANT{};
}

HRESULT VariantClear(VARIANT* value) {
    if (!value) return E_POINTER;
    // Unsupported types are refused before anything is released, so such a value is left as it
    // was.
    if (!IsSupportedVarType(value->vt)) return DISP_E_BADVARTYPE;
    switch (value->vt) {
        case VT_BSTR:
            SysFreeString(value->bstrVal);
            break;
        case VT_DISPATCH:
            if (value->pdispVal) value->pdispVal->Release();
            break;
        case VT_UNKNOWN:
            if (value->punkVal) value->punkVal->Release();
            break;
        default:
            break;
    }
    *value = VARIANT{};
    return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source) {
    if (!destination || !source) return E_POINTER;
    // Without this early return, clearing the destination would free the source's BSTR or
    // reference before it was copied.
    if (destination == source) return S_OK;
    // The source is checked before the destination is cleared, so a bad source leaves the
    // destination untouched.
    if (!IsSupportedVarType(source->vt)) return DISP_E_BADVARTYPE;
    if (const HRESULT cleared = VariantClear(destination); Failed(cleared)) return cleared;
    return CopyValue(destination, *source);
}

HRESULT VariantCopyInd(VARIANT* destination, const VARIANT* source) {
    if (!destination || !source) return E_POINTER;
    if (!(source->vt & VT_BYREF)) return VariantCopy(destination, source);
    if (!IsSupportedVarType(source->vt)) return DISP_E_BADVARTYPE;
    if (!source->byref) return E_POINTER;
    VARIANT value;
    // For example, VT_BYREF|VT_I4 gives VT_I4, which is read through plVal.
    const VARTYPE base = source->vt & ~VT_BYREF;
    if (base == VT_VARIANT) {
        // One level only: a reference to a reference is not followed.
        if (source->pvarVal->vt & VT_BYREF) return DISP_E_BADVARTYPE;
        value = *source->pvarVal;
    } else {
        value.vt = base;
        switch (base) {
            case VT_I2: value.iVal = *source->piVal; break;
            case VT_I4: value.lVal = *source->plVal; break;
            case VT_UI4: value.ulVal = *source->pulVal; break;
            case VT_R8: value.dblVal = *source->pdblVal; break;
            case VT_BOOL: value.boolVal = *source->pboolVal; break;
            // The BSTR pointer is only borrowed here. CopyValue then duplicates it, so the
            // referenced string stays with its owner.
            case VT_BSTR: value.bstrVal = *source->pbstrVal; break;
            case VT_DISPATCH: value.pdispVal = *source->ppdispVal; break;
            case VT_UNKNOWN: value.punkVal = *source->ppunkVal; break;
            default: return DISP_E_BADVARTYPE;
        }
    }
    // A value reached through VT_VARIANT has its type checked only here.
    if (!IsSupportedVarType(value.vt)) return DISP_E_BADVARTYPE;
    VARIANT copy;
    // The copy is built before the destination is cleared, so a reference that points at the
    // destination itself still yields its value.
    if (const HRESULT copied = CopyValue(&copy, value); Failed(copied)) return copied;
    if (const HRESULT cleared = VariantClear(destination); Failed(cleared)) {
        // The fresh copy is released on this path so it does not leak.
        VariantClear(&copy);
        return cleared;
    }
    *destination = copy;
    return S_OK;
}

VARIANT MakeI2(int16_t value) { return Tagged(VT_I2, &VARIANT::iVal, value); }
VARIANT MakeI4(int32_t value) { return Tagged(VT_I4, &VARIANT::lVal, value); }
VARIANT MakeUI4(uint32_t value) { return Tagged(VT_UI4, &VARIANT::ulVal, value); }
VARIANT MakeR8(double value) { return Tagged(VT_R8, &VARIANT::dblVal, value); }
// The flag is stored as VARIANT_TRUE or VARIANT_FALSE, not as 1 or 0.
VARIANT MakeBool(bool value) { return Tagged(VT_BOOL, &VARIANT::boolVal, value ? VARIANT_TRUE : VARIANT_FALSE); }

VARIANT MakeBstr(std::u16string_view text) {
    // The string is newly allocated, and VariantClear frees it.
    return Tagged(VT_BSTR, &VARIANT::bstrVal, SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size())));
}

VARIANT MakeDispatch(IDispatch* value) {
    // The value takes its own reference, and the caller keeps theirs.
    if (value) value->AddRef();
    return Tagged(VT_DISPATCH, &VARIANT::pdispVal, value);
}

VARIANT MakeUnknown(IUnknown* value) {
    if (value) value->AddRef();
    return Tagged(VT_UNKNOWN, &VARIANT::punkVal, value);
}

// Nothing is owned: VariantClear releases nothing for a by-reference type, so the target must
// outlive the value.
VARIANT MakeByRef(VARTYPE vt, void* target) {
    return Tagged(static_cast<VARTYPE>(vt | VT_BYREF), &VARIANT::byref, target);
}

}  // namespace platform::com
