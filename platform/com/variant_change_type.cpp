// VariantChangeType: every conversion between the value types a script's
// arguments use. Numbers travel as int64 (exact for I2, I4, UI4 and BOOL) or
// double; texts are parsed as the platform's English locale reads them.

#include <cctype>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <optional>
#include <string>

#include "platform/base/text.h"
#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

namespace platform::com {
namespace {

// Either an exact integer (isDouble false) or a double. Integer sources fill `integer`, while R8
// and every parsed text fill `real`, so text such as "5" takes the rounding path in ToInteger.
// ToNumber sets only one field, so each conversion needs a fresh Number.
struct Number {
    bool isDouble = false;
    int64_t integer = 0;
    double real = 0;
};

// Whether a well-formed decimal number that double cannot hold is too large
// rather than too small: where its first significant digit lies, moved by
// its exponent.
bool IsLarge(std::string_view number) {
    // Example: in "1e400" the first digit lies one place before the point, and 1 + 400 = 401 is
    // positive, so the value is large. "0.001e-400" gives -2 - 400, so it is small. The exponent
    // is capped at a million so that a long run of digits cannot overflow the int64.
    const size_t e = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, e);
    int64_t exponent = 0;
    if (e != std::string_view::npos) {
        const std::string_view digits = number.substr(e + 1);
        const bool negative = !digits.empty() && digits[0] == '-';
        const size_t skip = !digits.empty() && (digits[0] == '-' || digits[0] == '+') ? 1 : 0;
        for (char c : digits.substr(skip)) exponent = std::min<int64_t>(exponent * 10 + (c - '0'), 1'000'000);
        if (negative) exponent = -exponent;
    }
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t firstDigit = mantissa.find_first_of("123456789");
    if (firstDigit == std::string_view::npos) return false;
    const int64_t position = firstDigit < point ? static_cast<int64_t>(point - firstDigit)
                                                : -static_cast<int64_t>(firstDigit - point - 1);
    return position + exponent > 0;
}

// The text without the blanks (spaces and tabs) around it.
std::u16string_view Trimmed(std::u16string_view text) {
    // Only space and tab count as blanks; a line break or other control character stays and makes
    // ParseNumber fail.
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The text as a number: blanks around it, an optional sign, digits with an
// optional fraction and exponent. Nothing for anything else (hex, words,
// infinity, embedded zeros); an exponent beyond double's range is overflow.
HRESULT ParseNumber(std::u16string_view text, Number& number) {
    std::string ascii;
    for (const char16_t c : Trimmed(text)) {
        // A character outside ASCII cannot belong to a number, so the text fails before the
        // narrowing copy.
        if (c > 0x7F) return DISP_E_TYPEMISMATCH;
        ascii.push_back(static_cast<char>(c));
    }
    bool negative = false;
    size_t at = 0;
    // The sign is taken here because from_chars accepts no '+'; it is applied to the magnitude at
    // the end.
    if (at < ascii.size() && (ascii[at] == '+' || ascii[at] == '-')) negative = ascii[at++] == '-';
    // Requiring a digit or point after the sign keeps from_chars from reading "inf" or "nan", and
    // it rejects a second sign, as in "+-5".
    if (at == ascii.size() || !(std::isdigit(static_cast<unsigned char>(ascii[at])) || ascii[at] == '.')) {
        return DISP_E_TYPEMISMATCH;
    }
    double value = 0;
    const char* first = ascii.data() + at;
    const char* last = ascii.data() + ascii.size();
    const auto [stop, error] = std::from_chars(first, last, value, std::chars_format::general);
    // Anything left unread, such as the "x" of "0x1F" or an embedded zero character, makes the
    // whole text a mismatch.
    if (stop != last) return DISP_E_TYPEMISMATCH;
    if (error == std::errc::result_out_of_range) {
        // Too large overflows; too small is zero.
        if (IsLarge(std::string_view(first, last - first))) return DISP_E_OVERFLOW;
        value = 0;
    } else if (error != std::errc()) {
        return DISP_E_TYPEMISMATCH;
    }
    number.isDouble = true;
    number.real = negative ? -value : value;
    return S_OK;
}

std::optional<bool> ParseBoolWord(std::u16string_view text) {
    const std::string word = Utf16ToUtf8(Trimmed(text));
    if (EqualsIgnoreAsciiCase(word, "true")) return true;
    if (EqualsIgnoreAsciiCase(word, "false")) return false;
    return std::nullopt;
}

// The source's numeric value; TYPEMISMATCH for objects.
HRESULT ToNumber(const VARIANT& source, Number& number) {
    switch (source.vt) {
        case VT_EMPTY: number.integer = 0; return S_OK;
        case VT_I2: number.integer = source.iVal; return S_OK;
        case VT_I4: number.integer = source.lVal; return S_OK;
        case VT_UI4: number.integer = source.ulVal; return S_OK;
        // Any nonzero VARIANT_BOOL counts as true and becomes -1, so BOOL to I4 yields -1 or 0.
        case VT_BOOL: number.integer = source.boolVal ? -1 : 0; return S_OK;
        case VT_R8:
            number.isDouble = true;
            number.real = source.dblVal;
            return S_OK;
        case VT_BSTR: return ParseNumber(BstrView(source.bstrVal), number);
        default: return DISP_E_TYPEMISMATCH;
    }
}

// The value rounded half to even and checked against [low, high].
HRESULT ToInteger(const Number& number, int64_t low, int64_t high, int64_t& out) {
    if (number.isDouble) {
        if (std::isnan(number.real)) return DISP_E_OVERFLOW;
        // nearbyint follows the current rounding mode, so the mode is forced to nearest (ties to
        // even) and then restored. Thus 2.5 gives 2, 3.5 gives 4, and 32767.5 rounds to 32768 and
        // overflows I2.
        const int mode = std::fegetround();
        std::fesetround(FE_TONEAREST);
        const double rounded = std::nearbyint(number.real);
        std::fesetround(mode);
        // An infinity fails this test as well. Every bound used here converts to double exactly.
        if (rounded < static_cast<double>(low) || rounded > static_cast<double>(high)) return DISP_E_OVERFLOW;
        out = static_cast<int64_t>(rounded);
        return S_OK;
    }
    if (number.integer < low || number.integer > high) return DISP_E_OVERFLOW;
    out = number.integer;
    return S_OK;
}

std::u16string NumberText(const VARIANT& source, uint16_t flags) {
    char text[40];
    switch (source.vt) {
        case VT_I2: std::snprintf(text, sizeof text, "%d", source.iVal); break;
        case VT_I4: std::snprintf(text, sizeof text, "%d", source.lVal); break;
        case VT_UI4: std::snprintf(text, sizeof text, "%u", source.ulVal); break;
        // Fifteen significant digits, as the platform shows a double.
        case VT_R8: std::snprintf(text, sizeof text, "%.15G", source.dblVal); break;
        case VT_BOOL:
            if (flags & VARIANT_ALPHABOOL) return source.boolVal ? u"True" : u"False";
            return source.boolVal ? u"-1" : u"0";
        // VT_EMPTY lands here, so EMPTY converts to an empty BSTR.
        default: return u"";
    }
    return Utf8ToUtf16(text);
}

HRESULT ToInterface(const VARIANT& source, VARTYPE vt, VARIANT& result) {
    if (source.vt != VT_DISPATCH && source.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
    result.vt = vt;
    IUnknown* object = source.vt == VT_DISPATCH ? static_cast<IUnknown*>(source.pdispVal) : source.punkVal;
    // A null pointer converts to a null of the target kind without a QueryInterface.
    if (!object) {
        result.punkVal = nullptr;
        return S_OK;
    }
    void* converted = nullptr;
    // QueryInterface hands back a pointer with its own reference, which the result then owns; the
    // source keeps its own reference.
    const HRESULT asked = object->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &converted);
    if (Failed(asked)) return DISP_E_TYPEMISMATCH;
    if (vt == VT_DISPATCH) {
        result.pdispVal = static_cast<IDispatch*>(converted);
    } else {
        result.punkVal = static_cast<IUnknown*>(converted);
    }
    return S_OK;
}

// `value` (not BYREF) converted to `vt` into `result` (empty before).
HRESULT Convert(const VARIANT& value, uint16_t flags, VARTYPE vt, VARIANT& result) {
    // Interface targets come first, so converting EMPTY or a number to DISPATCH is a mismatch. An
    // EMPTY target then accepts any other source and leaves the result EMPTY.
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return ToInterface(value, vt, result);
    if (vt == VT_EMPTY) return S_OK;
    if (vt == VT_BSTR) {
        if (value.vt == VT_BSTR) return VariantCopy(&result, &value);
        if (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
        // Every other source goes through NumberText, so R8 1e20 becomes "1E+20", and BOOL becomes
        // "-1" or, with VARIANT_ALPHABOOL, "True".
        const std::u16string text = NumberText(value, flags);
        result.bstrVal = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
        if (!result.bstrVal) return E_OUTOFMEMORY;
        result.vt = VT_BSTR;
        return S_OK;
    }
    // The words True and False (any ASCII case, blanks around them) are tried first. Other text
    // falls through to number parsing, so "1" gives true and "yes" a mismatch.
    if (vt == VT_BOOL && value.vt == VT_BSTR) {
        if (const auto word = ParseBoolWord(BstrView(value.bstrVal))) {
            result.vt = VT_BOOL;
            result.boolVal = *word ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
    }
    Number number;
    if (const HRESULT read = ToNumber(value, number); Failed(read)) return read;
    int64_t integer = 0;
    HRESULT converted = S_OK;
    switch (vt) {
        case VT_I2:
            converted = ToInteger(number, INT16_MIN, INT16_MAX, integer);
            result.iVal = static_cast<int16_t>(integer);
            break;
        case VT_I4:
            converted = ToInteger(number, INT32_MIN, INT32_MAX, integer);
            result.lVal = static_cast<int32_t>(integer);
            break;
        case VT_UI4:
            converted = ToInteger(number, 0, UINT32_MAX, integer);
            result.ulVal = static_cast<uint32_t>(integer);
            break;
        case VT_R8:
            // Every integer source converts to double exactly, since none exceeds 2^53.
            result.dblVal = number.isDouble ? number.real : static_cast<double>(number.integer);
            break;
        case VT_BOOL:
            result.boolVal = (number.isDouble ? number.real != 0 : number.integer != 0) ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        default:
            return DISP_E_BADVARTYPE;
    }
    // On failure result.vt is still EMPTY, so the caller's VariantClear frees nothing.
    if (Failed(converted)) return converted;
    result.vt = vt;
    return S_OK;
}

}  // namespace

HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, uint16_t flags, VARTYPE vt) {
    if (!destination || !source) return E_POINTER;
    // The target must be a plain value tag; BYREF and VT_VARIANT are accepted only as source
    // forms.
    if ((vt & VT_BYREF) || vt == VT_VARIANT || !IsSupportedVarType(vt)) return DISP_E_BADVARTYPE;
    if (!IsSupportedVarType(source->vt)) return DISP_E_BADVARTYPE;
    VARIANT value;
    // VariantCopyInd reads through a BYREF source and makes a private copy. The conversion
    // therefore never reads storage that the final write replaces, even when destination is
    // source.
    if (const HRESULT read = VariantCopyInd(&value, source); Failed(read)) return read;
    VARIANT result;
    const HRESULT converted = Convert(value, flags, vt, result);
    VariantClear(&value);
    if (Failed(converted)) {
        VariantClear(&result);
        return converted;
    }
    // The destination is cleared only after the conversion has succeeded, which leaves it
    // unchanged on failure. The plain assignment then moves result's BSTR or reference into it
    // without a second copy.
    VariantClear(destination);
    *destination = result;
    return S_OK;
}

}  // namespace platform::com
