// The player control and the Dummy class as component objects, without a
// window: the script's view of every member (names in any case, ids,
// types, what it does before activation, the errors a script can cause),
// the interfaces each class answers to with one identity, the type
// library as published, aggregation with exact counts, and the saved
// extent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pellorin/control_classes.h"
#include "pellorin/kvdplayerctrl.h"
#include "pellorin/player_interfaces.h"
#include "platform/com/class_info.h"
#include "platform/com/memory_stream.h"
#include "platform/com/object_safety.h"
#include "platform/com/persist.h"
#include "platform/com/type_info.h"
#include "tests/pellorin/control_com_fixture.h"
#include "tests/support/le_words.h"

namespace pellorintest {
namespace {

using namespace platform::com;
using comtest::IID_IOuterOnly;
using comtest::TestOuter;
using pellorin::IKVDPlayerCtrl;

std::string Text(BSTR text) { return Bstr::Attach(text).ToUtf8(); }

// Each test gets a fresh, unaggregated control asked for IKVDPlayerCtrl. TearDown drops the test's
// reference and then expects the module's object count back at zero, so any test that leaves a
// reference alive fails there rather than leaking into the next test.
class WindowlessControl : public ::testing::Test {
protected:
    void SetUp() override {
        // A null outer means no aggregation. An ASSERT inside SetUp stops the test before any
        // member call can touch a null control_.
        ASSERT_EQ(pellorin::CreateKVDPlayerCtrl(nullptr, pellorin::IID_IKVDPlayerCtrl, control_.PutVoid()), S_OK);
    }
    void TearDown() override {
        // The reset has to come first: while control_ holds the control, it is still counted as
        // one module object.
        control_.Reset();
        EXPECT_EQ(pellorin::PellorinModule().Objects(), 0);
    }
    // A fresh Script wrapper around the same raw pointer is built for every call, so tests keep no
    // script state between calls.
    Script script() const { return Script(control_.Get()); }

    ComPtr<IKVDPlayerCtrl> control_;
};

// Name lookup ignores case, so each name below is spelled in a different mix of cases. The table
// has no DISPID 13: CurrentPosition is 12 and ShowProgressBar is 14.
TEST_F(WindowlessControl, EveryMemberByNameInAnyCase) {
    const struct {
        const char16_t* name;
        DISPID id;
    } members[] = {{u"fILENAME", 1},    {u"startpause", 2},  {u"STOP", 3},           {u"seekPOS", 4},
                   {u"fullscreen", 5},  {u"START", 6},       {u"pause", 7},          {u"destx", 8},
                   {u"DESTY", 9},       {u"destHEIGHT", 10}, {u"DestWidth", 11},     {u"currentposition", 12},
                   {u"SHOWPROGRESSBAR", 14}, {u"duration", 15}};
    // IdOf resolves one name at a time and must give the DISPID listed beside it, for example
    // "STOP" gives 3.
    for (const auto& member : members) EXPECT_EQ(script().IdOf(member.name), member.id);
    // Event names belong to the source interface, so the control's own dispatch lookup does not
    // know them.
    EXPECT_EQ(script().IdOf(u"PlayStateChange"), DISPID_UNKNOWN);  // an event, not a member
    // A prefix of a real name is not a match; lookup needs the whole name.
    EXPECT_EQ(script().IdOf(u"FileNam"), DISPID_UNKNOWN);
}

// No site is ever set here, so every call runs before activation. Each call must still return
// S_OK.
TEST_F(WindowlessControl, BeforeActivationEveryMemberAnswersOkAndDoesNothing) {
    // A script's calls: the result's type, and a typed zero where the
    // member had nothing to give.
    const struct {
        const char16_t* name;
        // Either DISPATCH_METHOD or kScriptGet, the flags a script uses to read a property.
        uint16_t flags;
        // The VARTYPE the result must carry: VT_EMPTY for methods that return nothing, otherwise
        // the member's own type holding a zero.
        VARTYPE type;
    } calls[] = {{u"StartPause", DISPATCH_METHOD, VT_EMPTY}, {u"Stop", DISPATCH_METHOD, VT_EMPTY},
                 {u"FullScreen", DISPATCH_METHOD, VT_EMPTY}, {u"Pause", DISPATCH_METHOD, VT_EMPTY},
                 {u"Start", kScriptGet, VT_BOOL},             {u"DestX", kScriptGet, VT_I2},
                 {u"DestY", kScriptGet, VT_I2},               {u"DestHeight", kScriptGet, VT_I2},
                 {u"DestWidth", kScriptGet, VT_I2},           {u"CurrentPosition", kScriptGet, VT_I4},
                 {u"ShowProgressBar", kScriptGet, VT_BOOL},   {u"Duration", kScriptGet, VT_UI4}};
    for (const auto& call : calls) {
        // The trace names the member, so a failing row in the loop can be identified.
        SCOPED_TRACE(Bstr(call.name).ToUtf8());
        const ScriptResult result = script().Call(call.name, call.flags);
        EXPECT_EQ(result.hr, S_OK);
        EXPECT_EQ(result.value.vt, call.type);
    }
    // SeekPos needs exactly one argument; 500 is any in-range value.
    EXPECT_EQ(script().Call(u"SeekPos", DISPATCH_METHOD, {MakeUI4(500)}).hr, S_OK);
    // A path to no file is still accepted, because nothing is opened before activation.
    EXPECT_EQ(script().Put(u"FileName", MakeBstr(u"/no/such/lesson.kvd")), S_OK);
    EXPECT_EQ(script().Put(u"CurrentPosition", MakeI4(10)), S_OK);

    // Through the vtable the out-values stay as they were, Duration aside.
    VARIANT_BOOL started = 5;
    int16_t x = 7, y = 7, width = 7, height = 7;
    int32_t position = 7;
    uint32_t duration = 7;
    EXPECT_EQ(control_->Start(&started), S_OK);
    EXPECT_EQ(control_->get_DestX(&x), S_OK);
    EXPECT_EQ(control_->get_DestY(&y), S_OK);
    EXPECT_EQ(control_->get_DestWidth(&width), S_OK);
    EXPECT_EQ(control_->get_DestHeight(&height), S_OK);
    EXPECT_EQ(control_->get_CurrentPosition(&position), S_OK);
    EXPECT_EQ(control_->get_Duration(&duration), S_OK);
    EXPECT_EQ(started, 5);
    // If none of the four was written, the sum is 4 × 7 = 28.
    EXPECT_EQ(x + y + width + height, 28);
    EXPECT_EQ(position, 7);
    // Duration is the one getter that overwrites its out-value with zero instead of leaving it
    // alone.
    EXPECT_EQ(duration, 0u);
    // The flag needs no engine: it is kept, and read as 0 or 1.
    EXPECT_EQ(script().Put(u"showprogressbar", MakeBool(true)), S_OK);
    const ScriptResult shown = script().Call(u"ShowProgressBar", kScriptGet);
    EXPECT_EQ(shown.value.vt, VT_BOOL);
    // The kept value reads back as 1, not as the usual VARIANT_TRUE of -1.
    EXPECT_EQ(shown.value.boolVal, 1);
}

TEST_F(WindowlessControl, ScriptErrorsNameTheirCause) {
    // No member 13; FileName has no getter; a put needs its named argument.
    EXPECT_EQ(script().Call(13, kScriptGet).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(script().Call(u"FileName", kScriptGet).hr, DISP_E_MEMBERNOTFOUND);
    // A raw property put without the named DISPID_PROPERTYPUT argument is refused, while
    // script().Put above succeeded.
    EXPECT_EQ(script().Call(u"FileName", DISPATCH_PROPERTYPUT, {MakeBstr(u"a.kvd")}).hr, DISP_E_PARAMNOTFOUND);
    // Duration has only a getter, so a put on it finds no member.
    EXPECT_EQ(script().Call(u"Duration", DISPATCH_PROPERTYPUT, {MakeUI4(1)}).hr, DISP_E_MEMBERNOTFOUND);
    // Counts.
    EXPECT_EQ(script().Call(u"SeekPos", DISPATCH_METHOD).hr, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(script().Call(u"SeekPos", DISPATCH_METHOD, {MakeUI4(1), MakeUI4(2)}).hr, DISP_E_BADPARAMCOUNT);
    // A method that takes no arguments also rejects an extra one.
    EXPECT_EQ(script().Call(u"Stop", DISPATCH_METHOD, {MakeI4(1)}).hr, DISP_E_BADPARAMCOUNT);
    // Conversions, with the argument's index.
    const ScriptResult text = script().Call(u"SeekPos", DISPATCH_METHOD, {MakeBstr(u"abc")});
    EXPECT_EQ(text.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(text.argumentError, 0u);
    // 1099511627776 is 2^40. That is above the VT_UI4 maximum of 4294967295, so conversion
    // overflows instead of failing on type.
    const ScriptResult huge = script().Call(u"SeekPos", DISPATCH_METHOD, {MakeR8(1099511627776.0)});
    EXPECT_EQ(huge.hr, DISP_E_OVERFLOW);
    EXPECT_EQ(huge.argumentError, 0u);
    // Text that is a number converts as a script expects.
    EXPECT_EQ(script().Call(u"SeekPos", DISPATCH_METHOD, {MakeBstr(u"1500")}).hr, S_OK);
}

// Each getter checks its out pointer before doing anything else, whether or not it would have
// written to it.
TEST_F(WindowlessControl, NullOutPointersAreRefused) {
    EXPECT_EQ(control_->Start(nullptr), E_POINTER);
    EXPECT_EQ(control_->get_DestX(nullptr), E_POINTER);
    EXPECT_EQ(control_->get_DestY(nullptr), E_POINTER);
    EXPECT_EQ(control_->get_DestWidth(nullptr), E_POINTER);
    EXPECT_EQ(control_->get_DestHeight(nullptr), E_POINTER);
    EXPECT_EQ(control_->get_CurrentPosition(nullptr), E_POINTER);
    EXPECT_EQ(control_->get_ShowProgressBar(nullptr), E_POINTER);
    EXPECT_EQ(control_->get_Duration(nullptr), E_POINTER);
    // A null BSTR is the empty text: nothing to open, and no fault.
    EXPECT_EQ(control_->put_FileName(nullptr), S_OK);
}

// The 17 interfaces answer with one identity; the three left out do not.
TEST_F(WindowlessControl, InterfacesShareOneIdentity) {
    // The table lists the 17 interfaces the control answers to.
    const IID offered[] = {pellorin::IID_IKVDPlayerCtrl, IID_IDispatch, IID_IViewObjectEx, IID_IViewObject2,
                           IID_IViewObject, IID_IOleInPlaceObjectWindowless, IID_IOleInPlaceObject,
                           IID_IOleWindow, IID_IOleInPlaceActiveObject, IID_IOleControl, IID_IOleObject,
                           IID_IPersistStreamInit, IID_IPersist, IID_IConnectionPointContainer, IID_IObjectSafety,
                           IID_IProvideClassInfo, IID_IProvideClassInfo2};
    ComPtr<IUnknown> identity;
    // The IUnknown pointer is the object's identity. Every face is compared against it.
    ASSERT_EQ(control_.As(IID_IUnknown, identity), S_OK);
    for (const IID& iid : offered) {
        SCOPED_TRACE(ToString(iid));
        ComPtr<IUnknown> face;
        ASSERT_EQ(control_.As(iid, face), S_OK);
        ASSERT_NE(face.Get(), nullptr);
        ComPtr<IUnknown> back;
        ASSERT_EQ(face.As(IID_IUnknown, back), S_OK);
        // COM identity: asking any face for IUnknown must give back the same pointer.
        EXPECT_EQ(back.Get(), identity.Get());
        ComPtr<IUnknown> again;
        EXPECT_EQ(face.As(iid, again), S_OK);
        // Asking a face for its own interface again must return that same pointer, so each
        // interface has one fixed address.
        EXPECT_EQ(again.Get(), face.Get());
    }
    const IID refused[] = {
        // property bag, error information, quick activation
        {0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}},
        {0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}},
        {0xCF51ED10, 0x62FE, 0x11CF, {0xBF, 0x86, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0x36}},
        IID_IClassFactory, pellorin::IID_IDummy};
    for (const IID& iid : refused) {
        // The out pointer starts pointing at itself, so the check below proves that a refused
        // query writes null.
        void* face = &face;
        EXPECT_EQ(identity->QueryInterface(iid, &face), E_NOINTERFACE);
        EXPECT_EQ(face, nullptr);
    }
}

TEST_F(WindowlessControl, OleFacesReportTheControl) {
    ComPtr<IOleObject> ole;
    ASSERT_EQ(control_.As(IID_IOleObject, ole), S_OK);
    uint32_t status = 0;
    EXPECT_EQ(ole->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
    // The exact misc-status bits are checked as one value.
    EXPECT_EQ(status, 0x20191u);
    ui::Size extent;
    EXPECT_EQ(ole->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
    // This is the extent a fresh control reports; failed loads in the persistence tests must leave
    // this same value.
    EXPECT_EQ(extent, (ui::Size{5080, 5080}));
    CLSID clsid;
    EXPECT_EQ(ole->GetUserClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, pellorin::CLSID_KVDPlayerCtrl);
    // The window starts as an arbitrary value, so the check shows that GetWindow overwrites it
    // even when it fails.
    ui::Window window = static_cast<ui::Window>(99);
    ComPtr<IOleWindow> oleWindow;
    ASSERT_EQ(control_.As(IID_IOleWindow, oleWindow), S_OK);
    // A windowless control has no window to give, so it fails and reports None.
    EXPECT_EQ(oleWindow->GetWindow(&window), E_FAIL);
    EXPECT_EQ(window, ui::Window::None);
    // Activation needs a site that lets it.
    EXPECT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, 0, ui::Window::None, nullptr), E_UNEXPECTED);
    // The open verb is not supported at all.
    EXPECT_EQ(ole->DoVerb(OLEIVERB_OPEN, nullptr, 0, ui::Window::None, nullptr), OLEOBJ_E_INVALIDVERB);

    ComPtr<IObjectSafety> safety;
    ASSERT_EQ(control_.As(IID_IObjectSafety, safety), S_OK);
    uint32_t supported = 0, enabled = 0;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    // Only the untrusted-caller option is reported as supported; the enabled value is not checked.
    EXPECT_EQ(supported, INTERFACESAFE_FOR_UNTRUSTED_CALLER);
    // Asking for an option outside the supported set fails.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_DATA,
                                                INTERFACESAFE_FOR_UNTRUSTED_DATA),
              E_FAIL);
    // Asking only for the supported option succeeds.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                                INTERFACESAFE_FOR_UNTRUSTED_CALLER),
              S_OK);

    ComPtr<IProvideClassInfo2> classInfo;
    ASSERT_EQ(control_.As(IID_IProvideClassInfo2, classInfo), S_OK);
    GUID source;
    // The default source interface of the control is its events dispinterface.
    EXPECT_EQ(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_EQ(source, pellorin::DIID__IKVDPlayerCtrlEvents);
    // Any kind other than the default-source one is rejected as an invalid argument.
    EXPECT_EQ(classInfo->GetGUID(2, &source), E_INVALIDARG);
    ITypeInfo* info = nullptr;
    ASSERT_EQ(classInfo->GetClassInfo(&info), S_OK);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->guid, pellorin::CLSID_KVDPlayerCtrl);
    EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
    // The attributes are released through the same ITypeInfo before the info itself is released.
    info->ReleaseTypeAttr(attributes);
    info->Release();
}

// ---- the type library, against its published description ----------------

struct ExpectedParam {
    const char* name;  // "" for an unnamed put value
    VARTYPE type;      // VT_BYREF | x for a pointer to x
    uint16_t flags;
};
// Each ExpectedMember describes one FUNCDESC. A getter and its setter are separate rows that share
// one DISPID.
struct ExpectedMember {
    DISPID id;
    const char* name;
    INVOKEKIND kind;
    std::vector<ExpectedParam> params;
};

constexpr uint16_t kIn = PARAMFLAG_FIN;
// Out plus retval marks the parameter that a script sees as the return value.
constexpr uint16_t kRet = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;

// The rows follow the type info's function order, because ExpectFunctions reads FUNCDESC i for row
// i; reordering rows breaks the test. CurrentPosition and ShowProgressBar each appear twice, once
// as get and once as put.
const std::vector<ExpectedMember> kControlMembers = {
    {1, "FileName", INVOKE_PROPERTYPUT, {{"", VT_BSTR, kIn}}},
    {2, "StartPause", INVOKE_FUNC, {}},
    {3, "Stop", INVOKE_FUNC, {}},
    {4, "SeekPos", INVOKE_FUNC, {{"nTime", VT_UI4, kIn}}},
    {5, "FullScreen", INVOKE_FUNC, {}},
    {6, "Start", INVOKE_FUNC, {{"pVal", VT_BYREF | VT_BOOL, kRet}}},
    {7, "Pause", INVOKE_FUNC, {}},
    {8, "DestX", INVOKE_PROPERTYGET, {{"pVal", VT_BYREF | VT_I2, kRet}}},
    {9, "DestY", INVOKE_PROPERTYGET, {{"pVal", VT_BYREF | VT_I2, kRet}}},
    {10, "DestHeight", INVOKE_PROPERTYGET, {{"pVal", VT_BYREF | VT_I2, kRet}}},
    {11, "DestWidth", INVOKE_PROPERTYGET, {{"pVal", VT_BYREF | VT_I2, kRet}}},
    {12, "CurrentPosition", INVOKE_PROPERTYGET, {{"pVal", VT_BYREF | VT_I4, kRet}}},
    {12, "CurrentPosition", INVOKE_PROPERTYPUT, {{"", VT_I4, kIn}}},
    {14, "ShowProgressBar", INVOKE_PROPERTYGET, {{"pVal", VT_BYREF | VT_BOOL, kRet}}},
    {14, "ShowProgressBar", INVOKE_PROPERTYPUT, {{"", VT_BOOL, kIn}}},
    {15, "Duration", INVOKE_PROPERTYGET, {{"pVal", VT_BYREF | VT_UI4, kRet}}},
};
// PosChange's parameter carries no flags, unlike PlayStateChange's input flag.
const std::vector<ExpectedMember> kEvents = {
    {1, "PlayStateChange", INVOKE_FUNC, {{"nState", VT_I4, kIn}}},
    {2, "SeekPosOver", INVOKE_FUNC, {}},
    {3, "PosChange", INVOKE_FUNC, {{"nTime", VT_I4, PARAMFLAG_NONE}}},
};

// Checks each row against the FUNCDESC at the same index, then its name and help text, then that
// no extra function follows. returns is VT_HRESULT for dual interfaces and VT_VOID for the events
// dispinterface.
void ExpectFunctions(ITypeInfo* info, const std::vector<ExpectedMember>& expected, VARTYPE returns) {
    for (uint32_t i = 0; i < expected.size(); ++i) {
        const ExpectedMember& member = expected[i];
        SCOPED_TRACE(member.name);
        FUNCDESC* function = nullptr;
        ASSERT_EQ(info->GetFuncDesc(i, &function), S_OK);
        EXPECT_EQ(function->memid, member.id);
        EXPECT_EQ(function->invkind, member.kind);
        EXPECT_EQ(function->elemdescFunc.tdesc.vt, returns);
        ASSERT_EQ(function->cParams, static_cast<int16_t>(member.params.size()));
        for (size_t p = 0; p < member.params.size(); ++p) {
            const ELEMDESC& param = function->lprgelemdescParam[p];
            EXPECT_EQ(param.paramdesc.wParamFlags, member.params[p].flags);
            // A by-reference expectation is stored as a VT_PTR that points to the base type. For
            // example, VT_BYREF | VT_I2 must appear as VT_PTR to VT_I2.
            if (member.params[p].type & VT_BYREF) {
                ASSERT_EQ(param.tdesc.vt, VT_PTR);
                EXPECT_EQ(param.tdesc.lptdesc->vt, member.params[p].type & ~VT_BYREF);
            } else {
                EXPECT_EQ(param.tdesc.vt, member.params[p].type);
            }
        }
        // The descriptor is released before the name lookups, which use only member.id.
        info->ReleaseFuncDesc(function);
        // There is room for the member name plus two parameter names; only the first entry, the
        // member's own name, is compared.
        BSTR names[3] = {};
        uint32_t count = 0;
        ASSERT_EQ(info->GetNames(member.id, names, 3, &count), S_OK);
        std::vector<std::string> got;
        for (uint32_t n = 0; n < count; ++n) got.push_back(Text(names[n]));
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0], member.name);
        BSTR help = nullptr;
        ASSERT_EQ(info->GetDocumentation(member.id, nullptr, &help, nullptr, nullptr), S_OK);
        const bool property = member.kind != INVOKE_FUNC;
        // The help text is built from the kind, for example "property DestX" or "method Stop".
        EXPECT_EQ(Text(help), std::string(property ? "property " : "method ") + member.name);
    }
    FUNCDESC* past = nullptr;
    // One index past the last row must be missing, so the type has no extra functions.
    EXPECT_EQ(info->GetFuncDesc(static_cast<uint32_t>(expected.size()), &past), TYPE_E_ELEMENTNOTFOUND);
}

struct TypeSummary {
    std::string name, help;
    TYPEKIND kind;
    uint16_t flags;
    uint16_t functions;
};

// ASSERT cannot be used in a function that returns a value, so failures here are EXPECTs and the
// test goes on.
TypeSummary Summarise(ITypeInfo* info) {
    TYPEATTR* attributes = nullptr;
    EXPECT_EQ(info->GetTypeAttr(&attributes), S_OK);
    // The fields are copied out before ReleaseTypeAttr, because the attributes must not be read
    // after release.
    TypeSummary summary{"", "", attributes->typekind, attributes->wTypeFlags, attributes->cFuncs};
    EXPECT_EQ(attributes->lcid, 0x409u);
    info->ReleaseTypeAttr(attributes);
    BSTR name = nullptr, help = nullptr;
    // MEMBERID_NIL asks for the type's own name and help rather than a member's.
    EXPECT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, &help, nullptr, nullptr), S_OK);
    summary.name = Text(name);
    summary.help = Text(help);
    return summary;
}

// On failure the EXPECT records the error and the null info is returned; each caller asserts it is
// non-null.
ITypeInfo* InfoOf(const GUID& guid) {
    ITypeInfo* info = nullptr;
    EXPECT_EQ(pellorin::PellorinTypeLib().GetTypeInfoOfGuid(guid, &info), S_OK);
    return info;
}

TEST(PellorinTypeLibrary, LibraryAsPublished) {
    ITypeLib& library = pellorin::PellorinTypeLib();
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library.GetLibAttr(&attributes), S_OK);
    EXPECT_EQ(ToString(attributes->guid), "{1B74C517-6F7F-41A4-9840-265D26CB1ACA}");
    EXPECT_EQ(attributes->wMajorVerNum, 1);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    EXPECT_EQ(attributes->lcid, 0x409u);
    library.ReleaseTLibAttr(attributes);
    BSTR name = nullptr, help = nullptr;
    // Index -1 asks for the library's own documentation.
    ASSERT_EQ(library.GetDocumentation(-1, &name, &help, nullptr, nullptr), S_OK);
    EXPECT_EQ(Text(name), "PellorinLib");
    EXPECT_EQ(Text(help), "Pellorin 1.0 Type Library");
    // The count of five matches the three interfaces and the two classes checked below.
    EXPECT_EQ(library.GetTypeInfoCount(), 5u);

    // Identities as published (the text form, independent of the constants).
    EXPECT_EQ(ToString(pellorin::IID_IKVDPlayerCtrl), "{58121CEF-CC9B-4F70-A713-97EB4C4A89F3}");
    EXPECT_EQ(ToString(pellorin::DIID__IKVDPlayerCtrlEvents), "{4A7B075F-49C3-4545-B1BF-240003E0B7F5}");
    EXPECT_EQ(ToString(pellorin::IID_IDummy), "{AE1E91A4-B736-4688-A066-14E304B8DB1F}");
    EXPECT_EQ(ToString(pellorin::CLSID_KVDPlayerCtrl), "{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}");
    EXPECT_EQ(ToString(pellorin::CLSID_Dummy), "{335C7B84-7665-4172-8E9B-68A34C645345}");
    EXPECT_EQ(ToString(pellorin::APPID_Pellorin), "{C821A4EC-DC3A-4D3C-B77D-C38E0C3A31BB}");
}

TEST(PellorinTypeLibrary, InterfacesAsPublished) {
    const std::vector<ExpectedMember> none;
    const struct {
        IID iid;
        const char* name;
        const char* help;
        TYPEKIND kind;
        uint16_t flags;  // at least these
        const std::vector<ExpectedMember>& members;
        VARTYPE returns;
    } interfaces[] = {
        {pellorin::IID_IKVDPlayerCtrl, "IKVDPlayerCtrl", "IKVDPlayerCtrl Interface", TKIND_INTERFACE,
         TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION, kControlMembers, VT_HRESULT},
        {pellorin::DIID__IKVDPlayerCtrlEvents, "_IKVDPlayerCtrlEvents", "_IKVDPlayerCtrlEvents Interface",
         TKIND_DISPATCH, 0, kEvents, VT_VOID},
        {pellorin::IID_IDummy, "IDummy", "IDummy Interface", TKIND_INTERFACE, TYPEFLAG_FDUAL, none, VT_HRESULT},
    };
    for (const auto& expected : interfaces) {
        SCOPED_TRACE(expected.name);
        ITypeInfo* info = InfoOf(expected.iid);
        ASSERT_NE(info, nullptr);
        const TypeSummary summary = Summarise(info);
        EXPECT_EQ(summary.name, expected.name);
        EXPECT_EQ(summary.help, expected.help);
        EXPECT_EQ(summary.kind, expected.kind);
        // The masked compare lets the type carry flags beyond the required ones.
        EXPECT_EQ(summary.flags & expected.flags, expected.flags);
        // The function count must equal the row count; IDummy must have none.
        EXPECT_EQ(summary.functions, expected.members.size());
        ExpectFunctions(info, expected.members, expected.returns);
    }
}

TEST(PellorinTypeLibrary, ClassesAsPublished) {
    const struct {
        CLSID clsid;
        const char* name;
        const char* help;
        uint16_t flags;
        // Each pair is an implemented type's GUID and its implementation flags, listed in
        // implementation order.
        std::vector<std::pair<GUID, int32_t>> implemented;
    } classes[] = {
        {pellorin::CLSID_KVDPlayerCtrl, "KVDPlayerCtrl", "KVDPlayerCtrl Class",
         TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL,
         {{pellorin::IID_IKVDPlayerCtrl, IMPLTYPEFLAG_FDEFAULT},
          {pellorin::DIID__IKVDPlayerCtrlEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}}},
        {pellorin::CLSID_Dummy, "Dummy", "Dummy Class", TYPEFLAG_FCANCREATE,
         {{pellorin::IID_IDummy, IMPLTYPEFLAG_FDEFAULT}}},
    };
    for (const auto& expected : classes) {
        SCOPED_TRACE(expected.name);
        ITypeInfo* info = InfoOf(expected.clsid);
        ASSERT_NE(info, nullptr);
        const TypeSummary summary = Summarise(info);
        EXPECT_EQ(summary.kind, TKIND_COCLASS);
        EXPECT_EQ(summary.name, expected.name);
        EXPECT_EQ(summary.help, expected.help);
        // Class flags must match exactly, unlike the interface flags above.
        EXPECT_EQ(summary.flags, expected.flags);
        for (uint32_t i = 0; i < expected.implemented.size(); ++i) {
            HREFTYPE reference = 0;
            // The implemented type is resolved in two steps: first its reference, then the type
            // info for that reference.
            ASSERT_EQ(info->GetRefTypeOfImplType(i, &reference), S_OK);
            ITypeInfo* implemented = nullptr;
            ASSERT_EQ(info->GetRefTypeInfo(reference, &implemented), S_OK);
            TYPEATTR* attributes = nullptr;
            ASSERT_EQ(implemented->GetTypeAttr(&attributes), S_OK);
            EXPECT_EQ(attributes->guid, expected.implemented[i].first);
            implemented->ReleaseTypeAttr(attributes);
            int32_t flags = 0;
            ASSERT_EQ(info->GetImplTypeFlags(i, &flags), S_OK);
            EXPECT_EQ(flags, expected.implemented[i].second);
        }
        HREFTYPE past = 0;
        // One index past the last implemented type must fail, so no extra interface is listed.
        EXPECT_NE(info->GetRefTypeOfImplType(static_cast<uint32_t>(expected.implemented.size()), &past), S_OK);
    }
}

// ---- aggregation and counts -------------------------------------------------

class Aggregation : public ::testing::TestWithParam<TestOuter::Create> {};

// Runs once for each class's creation function. The inner object counts as one module object while
// the outer lives, and goes away with the outer's last release.
TEST_P(Aggregation, InnerCountsOnTheOuterAndGoesWithIt) {
    ASSERT_EQ(pellorin::PellorinModule().Objects(), 0);
    auto* outer = new TestOuter();
    ASSERT_EQ(outer->Aggregate(GetParam()), S_OK);
    // Only the inner object is a module object; the test's outer is not counted.
    EXPECT_EQ(pellorin::PellorinModule().Objects(), 1);
    EXPECT_FALSE(pellorin::PellorinModule().CanUnloadNow());

    ComPtr<IObjectSafety> safety;  // both classes offer it
    ASSERT_EQ(outer->QueryInterface(IID_IObjectSafety, safety.PutVoid()), S_OK);
    // Calls through the inner's interfaces go to the outer's count: 1 from the outer's creation, 1
    // from the query, and 1 from this AddRef makes 3.
    EXPECT_EQ(safety->AddRef(), 3u);  // outer: ours, the query's, this one
    EXPECT_EQ(safety->Release(), 2u);
    ComPtr<IUnknown> identity;
    ASSERT_EQ(safety.As(IID_IUnknown, identity), S_OK);
    // Asking the inner's face for IUnknown yields the outer, so the aggregate has one identity.
    EXPECT_EQ(identity.Get(), outer);
    identity.Reset();
    ComPtr<IUnknown> outerOnly;
    // IOuterOnly exists only on the outer, so this query succeeding shows the inner forwards
    // queries it cannot answer.
    EXPECT_EQ(safety.As(IID_IOuterOnly, outerOnly), S_OK);
    outerOnly.Reset();
    // The safety check asks the outer's identity for the interface.
    uint32_t supported = 0, enabled = 0;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    EXPECT_EQ(supported, INTERFACESAFE_FOR_UNTRUSTED_CALLER);
    // The inner unknown keeps the outer's one reference.
    EXPECT_EQ(outer->Inner()->AddRef(), 2u);
    EXPECT_EQ(outer->Inner()->Release(), 1u);

    safety.Reset();
    // The outer's last release destroys it, and with it the inner, which brings both counts back
    // to zero.
    EXPECT_EQ(outer->Release(), 0u);
    EXPECT_EQ(TestOuter::live, 0);
    EXPECT_EQ(pellorin::PellorinModule().Objects(), 0);
}

TEST_P(Aggregation, OuterOnlyThroughIUnknown) {
    auto* outer = new TestOuter();
    void* object = &object;
    // With an outer, only IUnknown may be requested. The out pointer is cleared even when creation
    // is refused.
    EXPECT_EQ(GetParam()(outer, IID_IDispatch, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    // A null out pointer is rejected before any object is built.
    EXPECT_EQ(GetParam()(nullptr, IID_IDispatch, nullptr), E_POINTER);
    // A new object that lacks the interface is not kept: the out pointer is null and no module
    // object stays counted.
    EXPECT_EQ(GetParam()(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(pellorin::PellorinModule().Objects(), 0);
    // This outer never aggregated anything, so a single release ends it.
    outer->Release();
}

// Both creation functions run through each aggregation test.
INSTANTIATE_TEST_SUITE_P(BothClasses, Aggregation,
                         ::testing::Values(&pellorin::CreateKVDPlayerCtrl, &pellorin::CreateDummy));

TEST(DummyClass, OffersOnlyItsInterfacesAndNoMembers) {
    ComPtr<IDispatch> dummy;
    ASSERT_EQ(pellorin::CreateDummy(nullptr, pellorin::IID_IDummy, dummy.PutVoid()), S_OK);
    for (const IID& iid : {IID_IDispatch, pellorin::IID_IDummy, IID_IObjectSafety, IID_IUnknown}) {
        ComPtr<IUnknown> face;
        EXPECT_EQ(dummy.As(iid, face), S_OK);
    }
    for (const IID& iid : {pellorin::IID_IKVDPlayerCtrl, IID_IOleObject, IID_IProvideClassInfo}) {
        ComPtr<IUnknown> face;
        EXPECT_EQ(dummy.As(iid, face), E_NOINTERFACE);
    }
    uint32_t count = 0;
    EXPECT_EQ(dummy->GetTypeInfoCount(&count), S_OK);
    // Dummy publishes one type info, but it has no members.
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(Script(dummy.Get()).IdOf(u"Start"), DISPID_UNKNOWN);
    // DISPID 1 exists on the control, not on Dummy.
    EXPECT_EQ(Script(dummy.Get()).Call(1, DISPATCH_METHOD).hr, DISP_E_MEMBERNOTFOUND);
    // The dummy counts as one module object until its reference is dropped.
    EXPECT_EQ(pellorin::PellorinModule().Objects(), 1);
    dummy.Reset();
    EXPECT_EQ(pellorin::PellorinModule().Objects(), 0);
}

// ---- persistence ------------------------------------------------------------

using testsupport::Words;

// Adds the persistence and OLE faces of the same control. TearDown drops them before the base
// class checks the object count.
class Persistence : public WindowlessControl {
protected:
    void SetUp() override {
        WindowlessControl::SetUp();
        ASSERT_EQ(control_.As(IID_IPersistStreamInit, persist_), S_OK);
        ASSERT_EQ(control_.As(IID_IOleObject, ole_), S_OK);
    }
    void TearDown() override {
        persist_.Reset();
        ole_.Reset();
        WindowlessControl::TearDown();
    }
    ui::Size Extent() {
        ui::Size size;
        EXPECT_EQ(ole_->GetExtent(DVASPECT_CONTENT, &size), S_OK);
        return size;
    }
    // The bytes are wrapped in a memory stream and loaded. The result is returned so that each
    // test can check it.
    HRESULT LoadBytes(const std::vector<uint8_t>& bytes) {
        ComPtr<IStream> stream;
        EXPECT_EQ(CreateStreamOnMemory(bytes, stream.Put()), S_OK);
        return persist_->Load(stream.Get());
    }

    ComPtr<IPersistStreamInit> persist_;
    ComPtr<IOleObject> ole_;
};

TEST_F(Persistence, SavesVersionThenExtentAndLoadsItBack) {
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnMemory({}, stream.Put()), S_OK);
    // Right after InitNew the control reports clean.
    EXPECT_EQ(persist_->InitNew(), S_OK);
    EXPECT_EQ(persist_->IsDirty(), S_FALSE);
    const ui::Size size{2540, 1270};
    EXPECT_EQ(ole_->SetExtent(DVASPECT_CONTENT, &size), S_OK);
    // Changing the extent makes it dirty.
    EXPECT_EQ(persist_->IsDirty(), S_OK);
    // Saving with the clear flag set makes it clean again.
    EXPECT_EQ(persist_->Save(stream.Get(), true), S_OK);
    EXPECT_EQ(persist_->IsDirty(), S_FALSE);
    const std::vector<uint8_t> saved = MemoryStreamBytes(stream.Get());
    // The saved form is three 32-bit words: the version, then width 2540 and height 1270.
    EXPECT_EQ(saved, Words({pellorin::CKVDPlayerCtrl::kStreamVersion, 2540, 1270}));
    uint64_t most = 0;
    EXPECT_EQ(persist_->GetSizeMax(&most), S_OK);
    // GetSizeMax matches the saved size exactly, three words or 12 bytes.
    EXPECT_EQ(most, saved.size());

    // Another control takes the extent, whatever the version word says.
    ComPtr<IPersistStreamInit> other;
    ASSERT_EQ(pellorin::CreateKVDPlayerCtrl(nullptr, IID_IPersistStreamInit, other.PutVoid()), S_OK);
    std::vector<uint8_t> foreign = saved;
    // Two bytes of the version word are changed. Load must still take the extent that follows,
    // because the version is not checked.
    foreign[0] = 0x5A;
    foreign[3] = 0xFF;
    ComPtr<IStream> in;
    ASSERT_EQ(CreateStreamOnMemory(foreign, in.Put()), S_OK);
    EXPECT_EQ(other->Load(in.Get()), S_OK);
    ComPtr<IOleObject> otherOle;
    ASSERT_EQ(other.As(IID_IOleObject, otherOle), S_OK);
    ui::Size loaded;
    EXPECT_EQ(otherOle->GetExtent(DVASPECT_CONTENT, &loaded), S_OK);
    EXPECT_EQ(loaded, size);
    CLSID clsid;
    EXPECT_EQ(other->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, pellorin::CLSID_KVDPlayerCtrl);
}

TEST_F(Persistence, BadStreamsFailAndChangeNothing) {
    // Each stream must fail: empty, no height, height cut short by one byte, zero width, zero
    // height, negative width, and a height of 0x80000000, which is negative as a signed 32-bit
    // value.
    const std::vector<uint8_t> bad[] = {
        {},
        Words({1, 100}),                         // no _cy
        [] { auto b = Words({1, 100, 200}); b.pop_back(); return b; }(),
        Words({1, 0, 200}),
        Words({1, 100, 0}),
        Words({1, 0xFFFFFF9C, 200}),             // -100
        Words({1, 100, 0x80000000}),
    };
    for (const auto& bytes : bad) {
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(LoadBytes(bytes), E_FAIL);
        // A failed load leaves the default extent untouched.
        EXPECT_EQ(Extent(), (ui::Size{5080, 5080}));
    }
    EXPECT_EQ(persist_->Load(nullptr), E_POINTER);
    EXPECT_EQ(persist_->Save(nullptr, true), E_POINTER);
    // A longer stream: the extent is what follows the version word.
    EXPECT_EQ(LoadBytes(Words({0, 1, 2, 3})), S_OK);
    EXPECT_EQ(Extent(), (ui::Size{1, 2}));
    // An extent that could not be loaded back is not taken either.
    const ui::Size empty{0, 100};
    // SetExtent applies the same rule as Load, so a zero width is refused and the previous extent
    // stays.
    EXPECT_EQ(ole_->SetExtent(DVASPECT_CONTENT, &empty), E_INVALIDARG);
    EXPECT_EQ(Extent(), (ui::Size{1, 2}));
}

}  // namespace
}  // namespace pellorintest
