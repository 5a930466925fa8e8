/*
 * Converts between page values and COM VARIANTs. A page value first becomes the VARIANT a script
 * engine would make and is then changed to the declared type. The reverse reads through BYREF,
 * maps boolean, I2, I4, UI4, R8 and BSTR kinds back, and leaves every other kind as a
 * default-constructed PageValue.
 */
#include "platform/web/page_value_conversion.h"

#include <cmath>
#include <limits>

#include "platform/base/text.h"

namespace platform::web {

using namespace platform::com;

namespace {

// The VARIANT a script engine makes of the value before any conversion.
VARIANT ScriptVariant(const PageValue& value) {
    if (const bool* flag = std::get_if<bool>(&value)) return MakeBool(*flag);
    if (const double* number = std::get_if<double>(&value)) {
        // Only whole numbers inside int32 become I4: 3.0 gives I4 3, while 2.5, 3e9 (above the
        // int32 maximum) and NaN (its trunc never equals itself) give R8.
        const bool whole = std::trunc(*number) == *number && *number >= std::numeric_limits<int32_t>::min() &&
                           *number <= std::numeric_limits<int32_t>::max();
        return whole ? MakeI4(static_cast<int32_t>(*number)) : MakeR8(*number);
    }
    if (const std::string* text = std::get_if<std::string>(&value)) return MakeBstr(Utf8ToUtf16(*text));
    // Any other alternative gives an EMPTY VARIANT.
    VARIANT empty;
    VariantInit(&empty);
    return empty;
}

}  // namespace

HRESULT PageValueToVariant(const PageValue& value, VARTYPE type, VARIANT& out) {
    VariantInit(&out);
    VARIANT source = ScriptVariant(value);
    if (type == VT_VARIANT) {
        // `out` takes over `source` as it is, BSTR included, so `source` is not cleared on this
        // path.
        out = source;
        return S_OK;
    }
    const HRESULT result = VariantChangeType(&out, &source, 0, type);
    // The source's BSTR is freed here whether or not the change succeeded.
    VariantClear(&source);
    if (result != S_OK) VariantInit(&out);
    return result;
}

PageValue VariantToPageValue(const VARIANT& value) {
    VARIANT plain;
    VariantInit(&plain);
    // VariantCopyInd reads a BYREF value through; if it fails the page gets the default value.
    if (VariantCopyInd(&plain, &value) != S_OK) return PageValue{};
    PageValue result;
    switch (plain.vt) {
    case VT_BOOL:
        result = plain.boolVal != VARIANT_FALSE;
        break;
    case VT_I2:
        result = static_cast<double>(plain.iVal);
        break;
    case VT_I4:
        result = static_cast<double>(plain.lVal);
        break;
    case VT_UI4:
        result = static_cast<double>(plain.ulVal);
        break;
    case VT_R8:
        result = plain.dblVal;
        break;
    case VT_BSTR:
        result = Utf16ToUtf8(BstrView(plain.bstrVal));
        break;
    default:
        break;
    }
    // Frees the BSTR the copy made.
    VariantClear(&plain);
    return result;
}

}  // namespace platform::web
