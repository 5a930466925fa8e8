/*
 * Tests VariantChangeType, VariantCopy and VariantClear. Each row of kConversions runs through one
 * parameterised test that converts into a destination holding I4 12345, compares the result with
 * the row's value or checks that a failure left the destination as it was, and repeats a
 * successful by-value conversion in place. The other tests check that a copy owns its own string
 * and interface reference, that interface targets are reached by asking the object, and that bad
 * tags and null pointers are refused. SameValue compares only the tags these rows produce.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/memory_stream.h"
#include "platform/com/variant.h"
#include "tests/platform/com/test_object.h"

namespace {

using namespace platform::com;

// One conversion: source, target type, flags, expected result and value.
struct Conversion {
    const char* name;
    // Functions, not values, so each run builds fresh VARIANTs that own their strings and are
    // cleared afterwards.
    VARIANT (*source)();
    VARTYPE target;
    HRESULT expected;
    // Null when `expected` is a failure; the test then never calls it.
    VARIANT (*value)();  // the converted value when expected succeeds
    uint16_t flags = 0;
};

// Lets gtest print a row by its name instead of its bytes.
void PrintTo(const Conversion& c, std::ostream* out) { *out << c.name; }

// Any other tag compares false, so a row expecting it would always fail. Strings compare by
// content, not pointer; R8 uses ==, so a NaN result could never match.
bool SameValue(const VARIANT& a, const VARIANT& b) {
    if (a.vt != b.vt) return false;
    switch (a.vt) {
        case VT_EMPTY: return true;
        case VT_I2: return a.iVal == b.iVal;
        case VT_I4: return a.lVal == b.lVal;
        case VT_UI4: return a.ulVal == b.ulVal;
        case VT_R8: return a.dblVal == b.dblVal;
        case VT_BOOL: return a.boolVal == b.boolVal;
        case VT_BSTR: return BstrView(a.bstrVal) == BstrView(b.bstrVal);
        default: return false;
    }
}

// A VT_BYREF row points here; 41 is read through the reference and narrowed to I2.
int32_t g_referenced = 41;

const Conversion kConversions[] = {
    {"I4ToI2", [] { return MakeI4(-32768); }, VT_I2, S_OK, [] { return MakeI2(-32768); }},
    {"I4ToI2Overflow", [] { return MakeI4(40000); }, VT_I2, DISP_E_OVERFLOW, nullptr},
    {"NegativeToUI4", [] { return MakeI4(-1); }, VT_UI4, DISP_E_OVERFLOW, nullptr},
    {"UI4ToI4Overflow", [] { return MakeUI4(3000000000u); }, VT_I4, DISP_E_OVERFLOW, nullptr},
    {"UI4ToR8", [] { return MakeUI4(3000000000u); }, VT_R8, S_OK, [] { return MakeR8(3e9); }},
    {"R8RoundsHalfToEvenDown", [] { return MakeR8(2.5); }, VT_I4, S_OK, [] { return MakeI4(2); }},
    {"R8RoundsHalfToEvenUp", [] { return MakeR8(3.5); }, VT_I4, S_OK, [] { return MakeI4(4); }},
    {"R8NegativeHalf", [] { return MakeR8(-2.5); }, VT_I4, S_OK, [] { return MakeI4(-2); }},
    {"R8JustPastI4", [] { return MakeR8(2147483647.5); }, VT_I4, DISP_E_OVERFLOW, nullptr},
    {"R8TwoToThe40", [] { return MakeR8(1099511627776.0); }, VT_I4, DISP_E_OVERFLOW, nullptr},
    {"R8NaN", [] { return MakeR8(std::numeric_limits<double>::quiet_NaN()); }, VT_I4, DISP_E_OVERFLOW, nullptr},
    {"R8ToUI4Max", [] { return MakeR8(4294967295.0); }, VT_UI4, S_OK, [] { return MakeUI4(4294967295u); }},
    {"TextToI4", [] { return MakeBstr(u" -7 "); }, VT_I4, S_OK, [] { return MakeI4(-7); }},
    {"TextWithExponent", [] { return MakeBstr(u"1e3"); }, VT_I4, S_OK, [] { return MakeI4(1000); }},
    {"TextFraction", [] { return MakeBstr(u"2.5"); }, VT_I4, S_OK, [] { return MakeI4(2); }},
    {"TextNotANumber", [] { return MakeBstr(u"abc"); }, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
    {"TextEmpty", [] { return MakeBstr(u""); }, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
    {"TextHex", [] { return MakeBstr(u"0x10"); }, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
    {"TextInfinity", [] { return MakeBstr(u"inf"); }, VT_R8, DISP_E_TYPEMISMATCH, nullptr},
    {"TextTrailingWord", [] { return MakeBstr(u"12 apples"); }, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
    {"TextTwoToThe40", [] { return MakeBstr(u"1099511627776"); }, VT_I4, DISP_E_OVERFLOW, nullptr},
    {"TextTwoToThe40AsR8", [] { return MakeBstr(u"1099511627776"); }, VT_R8, S_OK,
     [] { return MakeR8(1099511627776.0); }},
    {"TextBeyondDouble", [] { return MakeBstr(u"1e400"); }, VT_R8, DISP_E_OVERFLOW, nullptr},
    {"TextBelowDoubleIsZero", [] { return MakeBstr(u"0.0001e-400"); }, VT_R8, S_OK, [] { return MakeR8(0); }},
    {"TextUI4Max", [] { return MakeBstr(u"4294967295"); }, VT_UI4, S_OK, [] { return MakeUI4(4294967295u); }},
    {"TextNegativeToUI4", [] { return MakeBstr(u"-1"); }, VT_UI4, DISP_E_OVERFLOW, nullptr},
    {"TextTrue", [] { return MakeBstr(u"True"); }, VT_BOOL, S_OK, [] { return MakeBool(true); }},
    {"TextFalseAnyCase", [] { return MakeBstr(u" fALSE"); }, VT_BOOL, S_OK, [] { return MakeBool(false); }},
    {"TextNumberToBool", [] { return MakeBstr(u"2"); }, VT_BOOL, S_OK, [] { return MakeBool(true); }},
    {"TextWordToBool", [] { return MakeBstr(u"yes"); }, VT_BOOL, DISP_E_TYPEMISMATCH, nullptr},
    {"BoolToI4", [] { return MakeBool(true); }, VT_I4, S_OK, [] { return MakeI4(-1); }},
    {"BoolTrueToUI4", [] { return MakeBool(true); }, VT_UI4, DISP_E_OVERFLOW, nullptr},
    {"BoolToText", [] { return MakeBool(true); }, VT_BSTR, S_OK, [] { return MakeBstr(u"-1"); }},
    {"BoolToAlphaText", [] { return MakeBool(false); }, VT_BSTR, S_OK, [] { return MakeBstr(u"False"); },
     VARIANT_ALPHABOOL},
    {"NumberToBool", [] { return MakeR8(0.25); }, VT_BOOL, S_OK, [] { return MakeBool(true); }},
    {"ZeroToBool", [] { return MakeI2(0); }, VT_BOOL, S_OK, [] { return MakeBool(false); }},
    {"I4ToText", [] { return MakeI4(-5); }, VT_BSTR, S_OK, [] { return MakeBstr(u"-5"); }},
    {"UI4ToText", [] { return MakeUI4(4294967295u); }, VT_BSTR, S_OK, [] { return MakeBstr(u"4294967295"); }},
    {"R8ToText", [] { return MakeR8(0.1); }, VT_BSTR, S_OK, [] { return MakeBstr(u"0.1"); }},
    {"LargeR8ToText", [] { return MakeR8(1e20); }, VT_BSTR, S_OK, [] { return MakeBstr(u"1E+20"); }},
    {"EmptyToText", [] { return VARIANT{}; }, VT_BSTR, S_OK, [] { return MakeBstr(u""); }},
    {"EmptyToI4", [] { return VARIANT{}; }, VT_I4, S_OK, [] { return MakeI4(0); }},
    {"AnythingToEmpty", [] { return MakeBstr(u"x"); }, VT_EMPTY, S_OK, [] { return VARIANT{}; }},
    {"NumberToDispatch", [] { return MakeI4(1); }, VT_DISPATCH, DISP_E_TYPEMISMATCH, nullptr},
    {"TextToUnknown", [] { return MakeBstr(u"x"); }, VT_UNKNOWN, DISP_E_TYPEMISMATCH, nullptr},
    {"ByRefIsReadThrough", [] { return MakeByRef(VT_I4, &g_referenced); }, VT_I2, S_OK, [] { return MakeI2(41); }},
    {"UnknownSourceTag", [] { VARIANT v; v.vt = 7; return v; }, VT_I4, DISP_E_BADVARTYPE, nullptr},
    {"ByRefTarget", [] { return MakeI4(1); }, VT_BYREF | VT_I4, DISP_E_BADVARTYPE, nullptr},
    {"UnknownTargetTag", [] { return MakeI4(1); }, 7, DISP_E_BADVARTYPE, nullptr},
};

class VariantConversionTest : public ::testing::TestWithParam<Conversion> {};

TEST_P(VariantConversionTest, ConvertsOrFailsLeavingTheDestination) {
    const Conversion& c = GetParam();
    VARIANT source = c.source();
    // The marker value lets a failed conversion be checked for leaving the destination untouched.
    VARIANT destination = MakeI4(12345);
    EXPECT_EQ(VariantChangeType(&destination, &source, c.flags, c.target), c.expected);
    if (Succeeded(c.expected)) {
        VARIANT expected = c.value();
        EXPECT_TRUE(SameValue(destination, expected)) << "vt " << destination.vt;
        VariantClear(&expected);
    } else {
        EXPECT_TRUE(SameValue(destination, MakeI4(12345)));
    }
    // In place: the source's own text is replaced without a leak.
    if (Succeeded(c.expected) && !(source.vt & VT_BYREF)) {
        EXPECT_EQ(VariantChangeType(&source, &source, c.flags, c.target), S_OK);
        EXPECT_TRUE(SameValue(source, destination));
    }
    VariantClear(&destination);
    // The source is cleared whether it still holds its own value or the converted one.
    VariantClear(&source);
}

INSTANTIATE_TEST_SUITE_P(Table, VariantConversionTest, ::testing::ValuesIn(kConversions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VariantTest, CopyOwnsItsTextAndReference) {
    ComPtr<IUnknown> object;
    ASSERT_EQ(comtest::TestObjectFactory().CreateInstance(nullptr, IID_IUnknown, object.PutVoid()), S_OK);
    VARIANT unknown = MakeUnknown(object.Get());
    VARIANT copy;
    ASSERT_EQ(VariantCopy(&copy, &unknown), S_OK);
    EXPECT_EQ(copy.punkVal, object.Get());
    // Three references: ours, the VARIANT's and the copy's.
    EXPECT_EQ(object->AddRef(), 4u);
    object->Release();
    VariantClear(&copy);
    VariantClear(&unknown);
    // After both clears only ours and this call's remain, so each VARIANT held and dropped exactly
    // one reference.
    EXPECT_EQ(object->AddRef(), 2u);
    object->Release();

    VARIANT text = MakeBstr(u"copy me");
    VARIANT textCopy = MakeI4(1);
    ASSERT_EQ(VariantCopy(&textCopy, &text), S_OK);
    // The copy has its own string, so it stays readable after the original is cleared.
    EXPECT_NE(textCopy.bstrVal, text.bstrVal);
    VariantClear(&text);
    EXPECT_EQ(BstrView(textCopy.bstrVal), u"copy me");
    VariantClear(&textCopy);

    VARIANT bad;
    bad.vt = 0x0FFF;
    // 0x0FFF is not a tag VariantClear accepts, so it is refused with DISP_E_BADVARTYPE.
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantClear(nullptr), E_POINTER);
    // A null destination is refused with E_POINTER even though the source's tag is bad too.
    EXPECT_EQ(VariantChangeType(nullptr, &bad, 0, VT_I4), E_POINTER);
}

TEST(VariantTest, InterfacesConvertByAskingTheObject) {
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(comtest::TestObjectFactory().CreateInstance(nullptr, IID_IDispatch, dispatch.PutVoid()), S_OK);
    VARIANT asDispatch = MakeDispatch(dispatch.Get());
    VARIANT asUnknown;
    ASSERT_EQ(VariantChangeType(&asUnknown, &asDispatch, 0, VT_UNKNOWN), S_OK);
    ComPtr<IUnknown> identity;
    ASSERT_EQ(dispatch.As(IID_IUnknown, identity), S_OK);
    // Converting to VT_UNKNOWN gives the object's identity IUnknown, the same pointer a
    // QueryInterface for IID_IUnknown returns.
    EXPECT_EQ(asUnknown.punkVal, identity.Get());
    VARIANT back;
    ASSERT_EQ(VariantChangeType(&back, &asUnknown, 0, VT_DISPATCH), S_OK);
    EXPECT_EQ(back.pdispVal, dispatch.Get());
    // An interface has no numeric value, so conversion to I4 is refused with DISP_E_TYPEMISMATCH.
    EXPECT_EQ(VariantChangeType(&back, &asDispatch, 0, VT_I4), DISP_E_TYPEMISMATCH);
    VariantClear(&back);
    VariantClear(&asUnknown);
    VariantClear(&asDispatch);

    // An object without IDispatch is no dispatch value.
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnMemory({}, &stream), S_OK);
    VARIANT streamValue = MakeUnknown(stream);
    // The VARIANT's own reference keeps the stream alive after ours is released here, until
    // VariantClear.
    stream->Release();
    VARIANT none;
    // The memory stream does not answer IDispatch, so the conversion is refused with
    // DISP_E_TYPEMISMATCH.
    EXPECT_EQ(VariantChangeType(&none, &streamValue, 0, VT_DISPATCH), DISP_E_TYPEMISMATCH);
    VariantClear(&streamValue);
}

}  // namespace
