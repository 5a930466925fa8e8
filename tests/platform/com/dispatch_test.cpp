// Dispatch from the test object's table, called the way a page's script
// calls: names in any case, arguments last first, puts with the named
// DISPID_PROPERTYPUT, getters with METHOD | PROPERTYGET.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/variant.h"
#include "tests/platform/com/test_object.h"

namespace {

using namespace platform::com;
using comtest::ITestObject;

// The flags a script engine sets when it reads a property or calls a member whose result it keeps.
constexpr uint16_t kScriptGet = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(comtest::TestObjectFactory().CreateInstance(nullptr, IID_IDispatch, object_.PutVoid()), S_OK);
    }

    DISPID IdOf(const char16_t* name) {
        // Preset so a lookup that fails to write the id shows as a wrong value.
        DISPID id = 12345;
        EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK) << "name";
        return id;
    }
    // Invokes with `arguments` given first to last (reversed here, as a
    // script engine does).
    HRESULT Call(DISPID id, uint16_t flags, std::vector<VARIANT> arguments, VARIANT* result = nullptr) {
        // DISPPARAMS holds the last argument at index 0: {a, b} becomes rgvarg[0] = b, rgvarg[1] =
        // a. Call owns these copies and clears them after Invoke, freeing any BSTR they hold.
        std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
        DISPPARAMS params{reversed.data(), nullptr, static_cast<uint32_t>(reversed.size()), 0};
        // Invoke reports a bad argument's index through argumentError_, counted in rgvarg order;
        // it stays 99 when Invoke leaves it alone.
        const HRESULT hr = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr,
                                           &argumentError_);
        for (VARIANT& v : reversed) VariantClear(&v);
        return hr;
    }
    HRESULT Put(DISPID id, VARIANT value) {
        DISPID named = DISPID_PROPERTYPUT;
        // A put carries exactly one named argument, DISPID_PROPERTYPUT, naming its value.
        DISPPARAMS params{&value, &named, 1, 1};
        const HRESULT hr =
            object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
        VariantClear(&value);
        return hr;
    }

    ComPtr<IDispatch> object_;
    // 99 is the not-set mark the error table expects.
    uint32_t argumentError_ = 99;
};

TEST_F(DispatchTest, NamesMatchInAnyAsciiCase) {
    EXPECT_EQ(IdOf(u"aDD"), 1);
    EXPECT_EQ(IdOf(u"TITLE"), 2);
    EXPECT_EQ(IdOf(u"seekpos"), 4);
    // Parameter names give their positions.
    const char16_t* names[] = {u"split", u"WHOLE", u"Value"};
    DISPID ids[3] = {};
    // After the member name, the rest are looked up as that member's parameters: Split's WHOLE is
    // position 1, Value position 0.
    EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, names, 3, LOCALE_USER_DEFAULT, ids), S_OK);
    EXPECT_EQ(ids[0], 3);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], 0);
    // Unknown names are marked, known ones still given.
    const char16_t* unknown[] = {u"Add", u"c"};
    // On DISP_E_UNKNOWNNAME the known names still get their ids and each unknown one gets
    // DISPID_UNKNOWN.
    EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, unknown, 2, LOCALE_USER_DEFAULT, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    // Prefixes, longer names, a full-width letter and the empty name match nothing; folding covers
    // ASCII letters only.
    const char16_t* nothing[] = {u"Ad", u"Addd", u"Ａdd", u""};
    for (const char16_t* name : nothing) {
        EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, ids), DISP_E_UNKNOWNNAME);
        EXPECT_EQ(ids[0], DISPID_UNKNOWN);
    }
    // riid must be IID_NULL; a null name or id array gives E_POINTER.
    EXPECT_EQ(object_->GetIDsOfNames(IID_IDispatch, names, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, nullptr, 1, 0, ids), E_POINTER);
    EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, names, 1, 0, nullptr), E_POINTER);
}

TEST_F(DispatchTest, ScriptCallsReachTheMembers) {
    VARIANT result;
    // Converted arguments: text and a double become I4.
    ASSERT_EQ(Call(IdOf(u"add"), kScriptGet, {MakeBstr(u"40"), MakeR8(2.0)}, &result), S_OK);
    // The text "40" and the double 2.0 were both coerced to I4 before Add ran, giving 42 as an I4.
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 42);
    // A null result pointer is fine.
    EXPECT_EQ(Call(1, DISPATCH_METHOD, {MakeI4(1), MakeI4(2)}), S_OK);

    // Order: Split(value, whole) gets the value from the last slot.
    int32_t whole = 0;
    // Split takes its value from rgvarg[1] and writes the whole part through the byref I4: 7.25
    // gives 7 and a returned R8 of 0.25.
    ASSERT_EQ(Call(3, DISPATCH_METHOD, {MakeR8(7.25), MakeByRef(VT_I4, &whole)}, &result), S_OK);
    EXPECT_EQ(whole, 7);
    EXPECT_EQ(result.vt, VT_R8);
    EXPECT_EQ(result.dblVal, 0.25);
    // An out-parameter given as a reference to a VARIANT (what script
    // engines pass): its old value is freed, the new one typed.
    VARIANT slot = MakeBstr(u"old text");
    ASSERT_EQ(Call(3, DISPATCH_METHOD, {MakeR8(-3.5), MakeByRef(VT_VARIANT, &slot)}, &result), S_OK);
    EXPECT_EQ(slot.vt, VT_I4);
    // -3.5 gives -3: the whole part is cut toward zero, not rounded down to -4.
    EXPECT_EQ(slot.lVal, -3);

    // Property put then get, the text surviving the caller's copy.
    EXPECT_EQ(Put(2, MakeBstr(u"Lesson 1")), S_OK);
    // Put has cleared its copy of the BSTR already, so this get returns the text only because the
    // object kept its own.
    ASSERT_EQ(Call(2, kScriptGet, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(BstrView(result.bstrVal), u"Lesson 1");
    VariantClear(&result);
    // A getter through PROPERTYGET alone, as a JScript read does.
    ASSERT_EQ(Call(2, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    VariantClear(&result);

    // An I4 of 5 put into this property reads back as VT_BOOL VARIANT_TRUE.
    EXPECT_EQ(Put(7, MakeI4(5)), S_OK);
    ASSERT_EQ(Call(7, kScriptGet, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);

    // SeekPos 0 is taken as 1 by the member itself, reached through its
    // vtable entry: the direct call agrees.
    EXPECT_EQ(Call(4, DISPATCH_METHOD, {MakeI4(0)}), S_OK);
    // SeekPos through Invoke with 0 leaves the position at 1, read back through DISPID 5.
    ASSERT_EQ(Call(5, kScriptGet, {}, &result), S_OK);
    EXPECT_EQ(result.lVal, 1);
    ComPtr<ITestObject> direct;
    ASSERT_EQ(object_.As(comtest::IID_ITestObject, direct), S_OK);
    int32_t position = 0;
    EXPECT_EQ(direct->SeekPos(0), S_OK);
    EXPECT_EQ(direct->get_Position(&position), S_OK);
    EXPECT_EQ(position, 1);
    int32_t sum = 0;
    EXPECT_EQ(direct->Add(40, 2, &sum), S_OK);
    EXPECT_EQ(sum, 42);
}

struct InvokeError {
    const char* name;
    DISPID id;
    uint16_t flags;
    // A function rather than a vector, so each run builds fresh VARIANTs; Call clears the ones it
    // is given.
    std::vector<VARIANT> (*arguments)();
    HRESULT expected;
    uint32_t argumentError;  // 99: not set
};

void PrintTo(const InvokeError& c, std::ostream* out) { *out << c.name; }

// Count errors and unknown members leave argumentError at 99; only a conversion failure sets it,
// to the rgvarg index. TextForFirstI4 passes {"abc", 1}, reversed to put "abc" at index 1;
// TwoToThe40TextForSecondI4 puts its text at index 0. MemberFails asks Add for 2147483647 + 1,
// which the member itself refuses.
const InvokeError kInvokeErrors[] = {
    {"UnknownDispid", 13, DISPATCH_METHOD, [] { return std::vector<VARIANT>{}; }, DISP_E_MEMBERNOTFOUND, 99},
    {"MethodAsPropertyGetOnly", 6, DISPATCH_PROPERTYGET, [] { return std::vector{MakeI4(1)}; },
     DISP_E_MEMBERNOTFOUND, 99},
    {"GetterAsMethodOnly", 5, DISPATCH_METHOD, [] { return std::vector<VARIANT>{}; }, DISP_E_MEMBERNOTFOUND, 99},
    {"PutOfAGetOnlyProperty", 5, DISPATCH_PROPERTYPUT, [] { return std::vector{MakeI4(1)}; },
     DISP_E_MEMBERNOTFOUND, 99},
    {"PutWithoutTheNamedArgument", 2, DISPATCH_PROPERTYPUT, [] { return std::vector{MakeBstr(u"x")}; },
     DISP_E_PARAMNOTFOUND, 99},
    {"TooFewArguments", 1, DISPATCH_METHOD, [] { return std::vector{MakeI4(1)}; }, DISP_E_BADPARAMCOUNT, 99},
    {"TooManyArguments", 4, DISPATCH_METHOD, [] { return std::vector{MakeI4(1), MakeI4(2)}; },
     DISP_E_BADPARAMCOUNT, 99},
    {"RetvalPassedByTheCaller", 5, kScriptGet, [] { return std::vector{MakeI4(1)}; }, DISP_E_BADPARAMCOUNT, 99},
    {"TextForUI4", 4, DISPATCH_METHOD, [] { return std::vector{MakeBstr(u"abc")}; }, DISP_E_TYPEMISMATCH, 0},
    {"TwoToThe40ForUI4", 4, DISPATCH_METHOD, [] { return std::vector{MakeR8(1099511627776.0)}; },
     DISP_E_OVERFLOW, 0},
    {"TextForFirstI4", 1, DISPATCH_METHOD, [] { return std::vector{MakeBstr(u"abc"), MakeI4(1)}; },
     DISP_E_TYPEMISMATCH, 1},
    {"TwoToThe40TextForSecondI4", 1, DISPATCH_METHOD,
     [] { return std::vector{MakeI4(1), MakeBstr(u"1099511627776")}; }, DISP_E_OVERFLOW, 0},
    {"OutArgumentNotAReference", 3, DISPATCH_METHOD, [] { return std::vector{MakeR8(1), MakeI4(0)}; },
     DISP_E_TYPEMISMATCH, 0},
    {"OutReferenceOfAnotherType", 3, DISPATCH_METHOD,
     [] { return std::vector{MakeR8(1), MakeByRef(VT_I2, nullptr)}; }, DISP_E_TYPEMISMATCH, 0},
    {"MemberFails", 1, DISPATCH_METHOD, [] { return std::vector{MakeI4(2147483647), MakeI4(1)}; },
     DISP_E_EXCEPTION, 99},
    {"ObjectForI4", 1, DISPATCH_METHOD, [] { return std::vector{MakeDispatch(nullptr), MakeI4(1)}; },
     DISP_E_TYPEMISMATCH, 1},
};

class InvokeErrorTest : public DispatchTest, public ::testing::WithParamInterface<InvokeError> {};

TEST_P(InvokeErrorTest, GivesTheCodeAndTheArgument) {
    const InvokeError& c = GetParam();
    // Preset to a live I4 so the test sees a failed Invoke leave the result VT_EMPTY.
    VARIANT result = MakeI4(7);
    EXPECT_EQ(Call(c.id, c.flags, c.arguments(), &result), c.expected);
    EXPECT_EQ(argumentError_, c.argumentError);
    EXPECT_EQ(result.vt, VT_EMPTY);
}

INSTANTIATE_TEST_SUITE_P(Table, InvokeErrorTest, ::testing::ValuesIn(kInvokeErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DispatchTest, RejectsMalformedCalls) {
    VARIANT value = MakeI4(1);
    DISPID named[] = {DISPID_PROPERTYPUT};
    // params and named are reused for each malformed call below, with named[0] changed between
    // them.
    DISPPARAMS params{&value, named, 1, 1};
    // A named argument on a method.
    EXPECT_EQ(object_->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_NONAMEDARGS);
    // A put whose one named argument is not DISPID_PROPERTYPUT.
    named[0] = 0;
    EXPECT_EQ(object_->Invoke(7, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr),
              DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(object_->Invoke(4, IID_IDispatch, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(object_->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    // One argument counted but no array, and more named arguments than arguments, are both
    // E_INVALIDARG.
    DISPPARAMS missing{nullptr, nullptr, 1, 0};
    EXPECT_EQ(object_->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &missing, nullptr, nullptr, nullptr), E_INVALIDARG);
    DISPPARAMS moreNamed{&value, named, 1, 2};
    EXPECT_EQ(object_->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &moreNamed, nullptr, nullptr, nullptr), E_INVALIDARG);

    // A failing member: its code in the exception information.
    VARIANT arguments[] = {MakeI4(1), MakeI4(2147483647)};
    // Given straight in rgvarg order, not through Call, so this is Add(2147483647, 1).
    DISPPARAMS overflow{arguments, nullptr, 2, 0};
    EXCEPINFO exception;
    // Preset so the test sees the member's code written over it.
    exception.scode = 1;
    EXPECT_EQ(object_->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &overflow, nullptr, &exception, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(exception.scode, E_INVALIDARG);
}

TEST_F(DispatchTest, OffersItsTypeInformation) {
    uint32_t count = 0;
    EXPECT_EQ(object_->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(object_->GetTypeInfoCount(nullptr), E_POINTER);
    ITypeInfo* info = nullptr;
    // One type info, at index 0 only; a bad index leaves the out pointer null.
    EXPECT_EQ(object_->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(object_->GetTypeInfo(0, 0, nullptr), E_POINTER);
    ASSERT_EQ(object_->GetTypeInfo(0, 0, &info), S_OK);
    // The very ITypeInfo the test type library holds for the object's table.
    EXPECT_EQ(info, comtest::TestTypeLib().InfoOf(comtest::kTestObjectTable));
    info->Release();
}

}  // namespace
