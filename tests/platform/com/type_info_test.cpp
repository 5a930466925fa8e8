// The type information agrees with the dispatch table it is built from, and
// a host can walk from the object to its class, interfaces and events.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/class_info.h"
#include "platform/com/com_ptr.h"
#include "platform/com/table_type_lib.h"
#include "tests/platform/com/test_object.h"

namespace {

using namespace platform::com;

// Bstr::Attach takes ownership of the returned string, so it is freed when `owned` leaves scope.
// Every BSTR these tests get back is passed through here, even when its value is not checked, so
// that none leaks.
std::string Text(BSTR text) {
    Bstr owned = Bstr::Attach(text);
    return owned.ToUtf8();
}

// Walks kTestObjectTable member by member and checks that the type information built from it
// reports the same ids, invoke kinds, parameter flags and types, names and help strings. It also
// checks that GetIDsOfNames maps each name back to the table's id.
TEST(TypeInfoTest, FunctionsAgreeWithTheTable) {
    ITypeInfo* info = comtest::TestTypeLib().InfoOf(comtest::kTestObjectTable);
    ASSERT_NE(info, nullptr);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->guid, comtest::IID_ITestObject);
    EXPECT_EQ(attributes->typekind, TKIND_INTERFACE);
    EXPECT_EQ(attributes->wTypeFlags & TYPEFLAG_FDUAL, TYPEFLAG_FDUAL);
    EXPECT_EQ(attributes->lcid, 0x409u);
    const auto& members = comtest::kTestObjectTable.members;
    // The counts must match exactly, because the loop below uses one index i for both the table
    // and GetFuncDesc.
    ASSERT_EQ(attributes->cFuncs, members.size());
    // Pairs with GetTypeAttr; `attributes` must not be read after this.
    info->ReleaseTypeAttr(attributes);

    for (uint32_t i = 0; i < members.size(); ++i) {
        const DispatchMember& member = members[i];
        SCOPED_TRACE(member.name);
        FUNCDESC* function = nullptr;
        ASSERT_EQ(info->GetFuncDesc(i, &function), S_OK);
        EXPECT_EQ(function->memid, member.id);
        EXPECT_EQ(function->invkind, member.kind);
        EXPECT_EQ(function->funckind, FUNC_PUREVIRTUAL);
        EXPECT_EQ(function->elemdescFunc.tdesc.vt, VT_HRESULT);
        ASSERT_EQ(function->cParams, static_cast<int16_t>(member.params.size()));
        for (size_t p = 0; p < member.params.size(); ++p) {
            const ELEMDESC& param = function->lprgelemdescParam[p];
            EXPECT_EQ(param.paramdesc.wParamFlags, member.params[p].flags);
            // A by-reference parameter is expected as VT_PTR whose lptdesc holds the base type
            // with VT_BYREF cleared, e.g. VT_BYREF|VT_I4 appears as VT_PTR -> VT_I4.
            if (member.params[p].type & VT_BYREF) {
                EXPECT_EQ(param.tdesc.vt, VT_PTR);
                ASSERT_NE(param.tdesc.lptdesc, nullptr);
                EXPECT_EQ(param.tdesc.lptdesc->vt, member.params[p].type & ~VT_BYREF);
            } else {
                EXPECT_EQ(param.tdesc.vt, member.params[p].type);
            }
        }
        // The descriptor can go now, because the calls below take their id from the table member,
        // not from `function`.
        info->ReleaseFuncDesc(function);

        BSTR name = nullptr;
        BSTR help = nullptr;
        ASSERT_EQ(info->GetDocumentation(member.id, &name, &help, nullptr, nullptr), S_OK);
        EXPECT_EQ(Text(name), member.name);
        const std::string helpText = Text(help);
        // Only the part after the first space is compared with the member's name. If there is no
        // space, find gives npos, npos + 1 wraps to 0, and the whole help text is compared.
        EXPECT_EQ(helpText.substr(helpText.find(' ') + 1), member.name);

        // The ids the dispatch and the type information give are one.
        const std::u16string wide(member.name, member.name + std::char_traits<char>::length(member.name));
        // The name was widened one char to one char16_t, which is faithful only for ASCII names
        // such as the table's.
        const char16_t* names[] = {wide.c_str()};
        MEMBERID id = 0;
        EXPECT_EQ(info->GetIDsOfNames(names, 1, &id), S_OK);
        EXPECT_EQ(id, member.id);
    }
    FUNCDESC* past = nullptr;
    // An index equal to the count is one past the last function and must be refused.
    EXPECT_EQ(info->GetFuncDesc(static_cast<uint32_t>(members.size()), &past), TYPE_E_ELEMENTNOTFOUND);

    BSTR names[4] = {};
    uint32_t count = 0;
    // For member id 3 the function's name comes first, then its three parameter names; a buffer of
    // four is exactly enough.
    ASSERT_EQ(info->GetNames(3, names, 4, &count), S_OK);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(Text(names[0]), "Split");
    EXPECT_EQ(Text(names[1]), "value");
    EXPECT_EQ(Text(names[2]), "whole");
    EXPECT_EQ(Text(names[3]), "rest");
    ASSERT_EQ(info->GetNames(2, names, 4, &count), S_OK);
    EXPECT_EQ(count, 2u);  // the getter's pVal; the put's value is unnamed
    // These two strings are read only to free them; the earlier four were freed by the Text calls
    // above.
    Text(names[0]);
    Text(names[1]);
    // Id 13 is expected to name no member, so both lookups refuse it.
    EXPECT_EQ(info->GetNames(13, names, 4, &count), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(info->GetDocumentation(13, nullptr, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);
    BSTR typeName = nullptr;
    BSTR typeHelp = nullptr;
    // MEMBERID_NIL asks for the type's own name and help instead of a member's.
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &typeName, &typeHelp, nullptr, nullptr), S_OK);
    EXPECT_EQ(Text(typeName), "ITestObject");
    EXPECT_EQ(Text(typeHelp), "ITestObject Interface");
}

// Follows a host's path from a new object: IProvideClassInfo2 gives the default source GUID and
// the coclass, and the coclass's implemented types lead to the events dispinterface and from there
// to its library.
TEST(TypeInfoTest, HostFindsClassInterfacesAndDefaultEvents) {
    ComPtr<IProvideClassInfo2> object;
    ASSERT_EQ(comtest::TestObjectFactory().CreateInstance(nullptr, IID_IProvideClassInfo2, object.PutVoid()), S_OK);
    GUID source;
    ASSERT_EQ(object->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_EQ(source, comtest::DIID_ITestEvents);
    // Only GUIDKIND_DEFAULT_SOURCE_DISP_IID is accepted here; another kind value is expected to
    // give E_INVALIDARG.
    EXPECT_EQ(object->GetGUID(7, &source), E_INVALIDARG);

    ITypeInfo* coClass = nullptr;
    ASSERT_EQ(object->GetClassInfo(&coClass), S_OK);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(coClass->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
    EXPECT_EQ(attributes->guid, comtest::CLSID_TestObject);
    EXPECT_EQ(attributes->wTypeFlags, TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL);
    ASSERT_EQ(attributes->cImplTypes, 2);

    // The default source interface, found the way a page does.
    ITypeInfo* events = nullptr;
    for (uint32_t i = 0; i < attributes->cImplTypes; ++i) {
        int32_t flags = 0;
        ASSERT_EQ(coClass->GetImplTypeFlags(i, &flags), S_OK);
        // Flags must equal default|source exactly, so an entry with any extra flag is skipped. If
        // no entry matches, `events` stays null and the ASSERT below stops the test.
        if (flags != (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) continue;
        HREFTYPE reference = 0;
        ASSERT_EQ(coClass->GetRefTypeOfImplType(i, &reference), S_OK);
        ASSERT_EQ(coClass->GetRefTypeInfo(reference, &events), S_OK);
    }
    int32_t flags = 0;
    // cImplTypes is 2, so index 2 is past the end.
    EXPECT_EQ(coClass->GetImplTypeFlags(2, &flags), TYPE_E_ELEMENTNOTFOUND);
    ASSERT_NE(events, nullptr);
    TYPEATTR* eventAttributes = nullptr;
    ASSERT_EQ(events->GetTypeAttr(&eventAttributes), S_OK);
    EXPECT_EQ(eventAttributes->guid, comtest::DIID_ITestEvents);
    EXPECT_EQ(eventAttributes->typekind, TKIND_DISPATCH);
    ASSERT_EQ(eventAttributes->cFuncs, 2);
    FUNCDESC* ping = nullptr;
    ASSERT_EQ(events->GetFuncDesc(0, &ping), S_OK);
    // Unlike the dual interface in the first test, the events type is a pure dispinterface: its
    // functions are FUNC_DISPATCH and return VT_VOID, not VT_HRESULT.
    EXPECT_EQ(ping->funckind, FUNC_DISPATCH);
    EXPECT_EQ(ping->elemdescFunc.tdesc.vt, VT_VOID);
    EXPECT_EQ(ping->cParams, 1);
    EXPECT_EQ(ping->lprgelemdescParam[0].tdesc.vt, VT_I4);

    ITypeLib* library = nullptr;
    // Index starts at 99 so the check proves the call wrote it; 1 is the events type's place in
    // the library order interface, dispatch, coclass.
    uint32_t index = 99;
    ASSERT_EQ(events->GetContainingTypeLib(&library, &index), S_OK);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(library, &comtest::TestTypeLib());
    // Both type informations came with a reference from their getters and are released here.
    events->Release();
    coClass->Release();
}

TEST(TypeInfoTest, LibraryListsItsTypes) {
    ITypeLib& library = comtest::TestTypeLib();
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library.GetLibAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->guid, comtest::LIBID_TestLib);
    EXPECT_EQ(attributes->wMajorVerNum, 1);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    library.ReleaseTLibAttr(attributes);
    // Three types, in the order the `kinds` array gives.
    ASSERT_EQ(library.GetTypeInfoCount(), 3u);
    const TYPEKIND kinds[] = {TKIND_INTERFACE, TKIND_DISPATCH, TKIND_COCLASS};
    for (uint32_t i = 0; i < 3; ++i) {
        TYPEKIND kind;
        ASSERT_EQ(library.GetTypeInfoType(i, &kind), S_OK);
        EXPECT_EQ(kind, kinds[i]);
    }
    TYPEKIND kind;
    EXPECT_EQ(library.GetTypeInfoType(3, &kind), TYPE_E_ELEMENTNOTFOUND);
    ITypeInfo* info = nullptr;
    ASSERT_EQ(library.GetTypeInfoOfGuid(comtest::CLSID_TestObject, &info), S_OK);
    BSTR name = nullptr;
    BSTR help = nullptr;
    // Index -1 asks for the library's own documentation; index 2 is the coclass.
    ASSERT_EQ(library.GetDocumentation(-1, &name, &help, nullptr, nullptr), S_OK);
    EXPECT_EQ(Text(name), "TestLib");
    EXPECT_EQ(Text(help), "Test 1.0 Type Library");
    ASSERT_EQ(library.GetDocumentation(2, &name, &help, nullptr, nullptr), S_OK);
    EXPECT_EQ(Text(name), "TestObject");
    EXPECT_EQ(Text(help), "TestObject Class");
    EXPECT_EQ(library.GetTypeInfoOfGuid(GUID_NULL, &info), TYPE_E_ELEMENTNOTFOUND);
    // A null out pointer is refused with E_POINTER before any lookup.
    EXPECT_EQ(library.GetTypeInfo(0, nullptr), E_POINTER);
}

}  // namespace
