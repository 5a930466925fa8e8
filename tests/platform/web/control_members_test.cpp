// What a page may do with a control, read from its type information (the
// table-driven test object), and a script's values converted to the types
// its members declare, and back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/com/variant.h"
#include "platform/web/control_members.h"
#include "platform/web/page_value_conversion.h"
#include "tests/platform/com/test_object.h"

namespace {

using namespace platform::com;
using namespace platform::web;

// A type info that cannot be read is recorded as a test failure; an empty ControlMembers is
// returned so the test goes on.
ControlMembers TestMembers(const DispatchInterface& table) {
    auto members = ControlMembers::FromTypeInfo(comtest::TestTypeLib().InfoOf(table));
    EXPECT_TRUE(members.has_value());
    return members.value_or(ControlMembers{});
}

TEST(ControlMembersTest, ReadsMethodsAndProperties) {
    const ControlMembers members = TestMembers(comtest::kTestObjectTable);
    const ControlMember* add = members.Find("Add");
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->method);
    EXPECT_EQ(add->id, 1);
    EXPECT_EQ(add->InCount(), 2u);
    EXPECT_TRUE(add->hasResult);
    EXPECT_EQ(add->valueType, VT_I4);

    const ControlMember* split = members.Find("Split");
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(split->parameters.size(), 2u);  // value, [out] whole
    EXPECT_EQ(split->InCount(), 1u);
    EXPECT_TRUE(split->parameters[1].out);

    const ControlMember* title = members.Find("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->method);
    EXPECT_TRUE(title->readable && title->writable);
    EXPECT_EQ(title->valueType, VT_BSTR);

    const ControlMember* position = members.Find("Position");
    ASSERT_NE(position, nullptr);
    EXPECT_TRUE(position->readable);
    // Position has a getter but no setter, so it is readable and not writable.
    EXPECT_FALSE(position->writable);

    EXPECT_EQ(members.Find("add"), nullptr);  // exact names only
    // Members of the base interface, such as QueryInterface, are not listed.
    EXPECT_EQ(members.Find("QueryInterface"), nullptr);
    // FindById and Find give the same pointer, so both look up one stored entry.
    EXPECT_EQ(members.FindById(4), members.Find("SeekPos"));

    // Each method maps to the names of its in parameters (Split lists "value", not its [out]
    // "whole"). Each property maps to get/put flags, with names in sorted order.
    EXPECT_EQ(members.DescribeInterface(),
              R"({"methods":{"Add":["a","b"],"Ring":["n"],"SeekPos":["nTime"],"Split":["value"]},)"
              R"("properties":{"Enabled":{"get":true,"put":true},"Position":{"get":true,"put":false},)"
              R"("Title":{"get":true,"put":true}}})");
    // Events map to their parameter names; Bang has none.
    EXPECT_EQ(TestMembers(comtest::kTestEventsTable).DescribeEvents(), R"({"Bang":[],"Ping":["n"]})");
}

// One row: a script value, the declared type, the expected HRESULT and, for S_OK only, the
// expected number.
struct Conversion {
    PageValue value;
    VARTYPE type;
    HRESULT result;
    double expected;  // the converted number (booleans -1 / 0)
};

TEST(PageValueConversionTest, ConvertsToTheDeclaredType) {
    // The rows show these rules. For VT_BOOL any nonzero number is true (-1). A string converts to
    // a number type only when it reads as one ("6000"). VT_I4 rounds halves to even (1.5 and 2.5
    // both give 2). Values outside the range, such as 2147483648 for VT_I4 or -1 for VT_UI4, give
    // DISP_E_OVERFLOW.
    const Conversion table[] = {
        {true, VT_BOOL, S_OK, -1},
        {false, VT_BOOL, S_OK, 0},
        {0.0, VT_BOOL, S_OK, 0},
        {-1.0, VT_BOOL, S_OK, -1},
        {2.0, VT_BOOL, S_OK, -1},
        {std::string("abc"), VT_BOOL, DISP_E_TYPEMISMATCH, 0},
        {true, VT_I4, S_OK, -1},
        {0.0, VT_I4, S_OK, 0},
        {-1.0, VT_I4, S_OK, -1},
        {4294967296.0, VT_I4, DISP_E_OVERFLOW, 0},
        {2147483648.0, VT_I4, DISP_E_OVERFLOW, 0},
        {1.5, VT_I4, S_OK, 2},
        {2.5, VT_I4, S_OK, 2},
        {std::string("6000"), VT_I4, S_OK, 6000},
        {std::string("abc"), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {-1.0, VT_UI4, DISP_E_OVERFLOW, 0},
        {4294967295.0, VT_UI4, S_OK, 4294967295.0},
        {4294967296.0, VT_UI4, DISP_E_OVERFLOW, 0},
        {1.5, VT_R8, S_OK, 1.5},
    };
    for (const Conversion& c : table) {
        VARIANT out;
        EXPECT_EQ(PageValueToVariant(c.value, c.type, out), c.result) << c.value.index() << " to " << c.type;
        if (c.result != S_OK) {
            // A failed conversion must leave out as VT_EMPTY, which is why the loop skips
            // VariantClear for it.
            EXPECT_EQ(out.vt, VT_EMPTY);
            continue;
        }
        EXPECT_EQ(out.vt, c.type);
        const PageValue back = VariantToPageValue(out);
        if (c.type == VT_BOOL) {
            EXPECT_EQ(out.boolVal, static_cast<VARIANT_BOOL>(c.expected));
        } else {
            EXPECT_EQ(back, PageValue{c.expected});
        }
        VariantClear(&out);
    }
}

TEST(PageValueConversionTest, TextsAndVariants) {
    VARIANT out;
    ASSERT_EQ(PageValueToVariant(std::string("/lessons/数学.kvd"), VT_BSTR, out), S_OK);
    EXPECT_EQ(VariantToPageValue(out), PageValue{std::string("/lessons/数学.kvd")});
    VariantClear(&out);
    // true becomes the text "-1", the number a true VT_BOOL holds.
    ASSERT_EQ(PageValueToVariant(true, VT_BSTR, out), S_OK);  // as a script engine prints it
    EXPECT_EQ(VariantToPageValue(out), PageValue{std::string("-1")});
    VariantClear(&out);
    // With VT_VARIANT the value picks its own type: the whole number 6000.0 becomes VT_I4, and an
    // empty PageValue becomes VT_EMPTY and comes back empty.
    ASSERT_EQ(PageValueToVariant(6000.0, VT_VARIANT, out), S_OK);
    EXPECT_EQ(out.vt, VT_I4);
    ASSERT_EQ(PageValueToVariant(PageValue{}, VT_VARIANT, out), S_OK);
    EXPECT_EQ(out.vt, VT_EMPTY);
    EXPECT_EQ(VariantToPageValue(out), PageValue{});
    EXPECT_EQ(VariantToPageValue(MakeBool(true)), PageValue{true});
}

}  // namespace
