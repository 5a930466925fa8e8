/*
 * Turns a byte string into one late-bound Invoke call on an IDispatch object and checks the answer
 * against Invoke's contract. A Reader hands out the bytes front to back and reads 0 once they run
 * out, so any input, even an empty one, yields a complete call. InvokeWithScriptInput reads the
 * mode, the member, the flags and the counts, then builds each argument with MakeArgument. The
 * BYREF cases point into a ByRefStorage that lives until after the call and frees what is left in
 * it. After Invoke the argument error and the result are checked, and the arguments with supported
 * tags are cleared.
 */
#include "tests/fuzz/script_invoke.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace fuzzsupport {

using namespace platform::com;

namespace {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t Word() {
        uint32_t value = 0;
        // Low byte first: the bytes 01 02 03 04 give 0x04030201.
        for (int i = 0; i < 4; ++i) value |= uint32_t{Byte()} << (8 * i);
        return value;
    }
    // A text of a length byte's units, each unit two bytes.
    std::u16string Text() {
        // Gives 0 to 23 units, so a length byte of 30 gives 6. Each unit is built from two bytes,
        // low byte first, so any 16-bit value can appear, NUL included.
        const size_t length = Byte() % 24;
        std::u16string text;
        for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(Byte() | (Byte() << 8)));
        return text;
    }
    // Short ASCII-ish text: the name and number forms scripts pass.
    std::u16string AsciiText() {
        const size_t length = Byte() % 16;
        std::u16string text;
        // Masking keeps each unit within 0..127.
        for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(Byte() & 0x7F));
        return text;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Storage that BYREF arguments point at, cleaned up after the call.
struct ByRefStorage {
    int16_t i2 = 0;
    int32_t i4 = 0;
    uint32_t ui4 = 0;
    double r8 = 0;
    VARIANT_BOOL boolean = 0;
    BSTR text = nullptr;
    VARIANT variant{};
    IDispatch* dispatch = nullptr;
    // Runs only after Invoke has returned, because the array is declared before the call. It frees
    // whatever the string, VARIANT or interface slot holds at that point.
    ~ByRefStorage() {
        SysFreeString(text);
        VariantClear(&variant);
        if (dispatch) dispatch->Release();
    }
};

VARIANT MakeArgument(Reader& in, ByRefStorage& storage, IDispatch* self) {
    // When the bytes have run out this reads 0, so the argument is an empty VARIANT.
    switch (in.Byte() % 16) {
        case 0: return VARIANT{};
        case 1: return MakeI2(static_cast<int16_t>(in.Word()));
        case 2: return MakeI4(static_cast<int32_t>(in.Word()));
        case 3: return MakeUI4(in.Word());
        case 4: {
            // The low word comes first, so the eight bytes can form any double bit pattern, NaNs
            // and infinities included.
            uint64_t bits = uint64_t{in.Word()} | (uint64_t{in.Word()} << 32);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return MakeR8(value);
        }
        case 5: return MakeBool(in.Byte() & 1);
        case 6: return MakeBstr(in.Text());
        case 7: return MakeBstr(in.AsciiText());
        case 8: return MakeDispatch(in.Byte() & 1 ? self : nullptr);
        case 9: return MakeUnknown(in.Byte() & 1 ? self : nullptr);
        case 10: return MakeByRef(VT_I4, &storage.i4);
        case 11:
            // The referenced VARIANT starts out holding either a BSTR or a 16-bit integer, never
            // empty.
            storage.variant = in.Byte() & 1 ? MakeBstr(u"previous") : MakeI2(3);
            return MakeByRef(VT_VARIANT, &storage.variant);
        case 12: return MakeByRef(VT_R8, &storage.r8);
        case 13: return MakeByRef(VT_BSTR, &storage.text);
        case 14: {
            const VARTYPE types[] = {VT_I2, VT_UI4, VT_BOOL, VT_DISPATCH};
            void* targets[] = {&storage.i2, &storage.ui4, &storage.boolean, &storage.dispatch};
            const size_t pick = in.Byte() % 4;
            // When the bit is clear, the BYREF pointer is null.
            return MakeByRef(types[pick], in.Byte() & 1 ? targets[pick] : nullptr);
        }
        default: {
            VARIANT unknown;
            // Two bytes, low byte first, allow any 16-bit tag.
            unknown.vt = static_cast<VARTYPE>(in.Byte() | (in.Byte() << 8));
            // Tags it does not know must be refused without being freed;
            // known tags get a value that is safe to free.
            if (IsSupportedVarType(unknown.vt)) unknown.vt = VT_EMPTY;
            return unknown;
        }
    }
}

}  // namespace

void InvokeWithScriptInput(IDispatch* object, const uint8_t* data, size_t size) {
    Reader in(data, size);
    const uint8_t mode = in.Byte();
    // The cast sign-extends the byte, so the dispids range over -128..127, negative ones included.
    DISPID id = static_cast<int8_t>(in.Byte());
    if (mode & 1) {
        const std::u16string name = in.AsciiText();
        const std::u16string parameter = in.Text();
        const char16_t* names[] = {name.c_str(), parameter.c_str()};
        DISPID ids[2] = {};
        // Mode bit 7 also asks for the parameter's name, so 1 or 2 names are passed, but only
        // ids[0] is used.
        const HRESULT found = object->GetIDsOfNames(IID_NULL, names, 1 + (mode >> 7), LOCALE_USER_DEFAULT, ids);
        if (found != S_OK && found != DISP_E_UNKNOWNNAME) std::abort();
        if (found == S_OK) id = ids[0];
    }
    const uint16_t flags = static_cast<uint16_t>(in.Byte() | ((mode & 0x40) ? in.Byte() << 8 : 0));
    const uint8_t counts = in.Byte();
    const uint32_t argumentCount = counts % 5;
    // For counts 0x8B (139) this gives 139 % 5 = 4 arguments and (139 >> 3) % 3 = 2 named
    // arguments. Bit 7 is set, so the first of those is DISPID_PROPERTYPUT.
    const uint32_t namedCount = std::min<uint32_t>((counts >> 3) % 3, argumentCount);

    // Four slots cover the largest argument count, and argument i uses slot i.
    ByRefStorage storage[4];
    std::vector<VARIANT> arguments;
    for (uint32_t i = 0; i < argumentCount; ++i) arguments.push_back(MakeArgument(in, storage[i], object));
    std::vector<DISPID> named(namedCount);
    for (uint32_t i = 0; i < namedCount; ++i) {
        named[i] = (i == 0 && (counts & 0x80)) ? DISPID_PROPERTYPUT : static_cast<int8_t>(in.Byte());
    }
    DISPPARAMS params{arguments.data(), named.data(), argumentCount, namedCount};
    // Starts as a VT_I4, so a failure may leave it unchanged or emptied, and the check below
    // allows both.
    VARIANT result = MakeI4(77);
    EXCEPINFO exception;
    // This sentinel means no argument was named, and any other value must index an existing
    // argument.
    uint32_t argumentError = 0xFFFFFFFF;
    const HRESULT invoked = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                           (mode & 2) ? &result : nullptr, (mode & 4) ? &exception : nullptr,
                                           &argumentError);
    if (argumentError != 0xFFFFFFFF && argumentError >= argumentCount) std::abort();
    if (mode & 2) {
        if (Failed(invoked) && result.vt != VT_EMPTY && result.vt != VT_I4) std::abort();
        if (!IsSupportedVarType(result.vt)) std::abort();
        VariantClear(&result);
    }
    for (VARIANT& argument : arguments) {
        // Only supported tags are cleared, because the default case can carry an unknown tag with
        // no valid value behind it.
        if (IsSupportedVarType(argument.vt)) VariantClear(&argument);
    }
}

}  // namespace fuzzsupport
