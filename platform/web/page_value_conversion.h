#pragma once
// Page values and VARIANTs. A script's value becomes the type a member's
// parameter declares the way the original browser passed it: a boolean as
// VARIANT_BOOL -1 or 0, a whole number within 32 bits as I4, any other
// number as R8, a text as BSTR, null as EMPTY; the result is then changed to
// the declared type (VariantChangeType: numbers range-checked and rounded
// half to even, texts parsed as numbers or booleans). A VT_VARIANT
// parameter takes the value as it is.
//
// Going back, a member's result or an event's argument becomes a page
// value: booleans as true/false, numbers as numbers, texts as UTF-8 text,
// anything else (EMPTY, objects) as null.

#include "platform/com/variant.h"
#include "platform/web/page_message.h"

namespace platform::web {

// `out` := `value` as `type` (not VT_BYREF). S_OK, or the conversion's
// failure (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW) with `out` EMPTY.
com::HRESULT PageValueToVariant(const PageValue& value, com::VARTYPE type, com::VARIANT& out);

// A VARIANT's value for the page (a BYREF one read through).
PageValue VariantToPageValue(const com::VARIANT& value);

}  // namespace platform::web
