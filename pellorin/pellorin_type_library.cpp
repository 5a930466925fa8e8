/*
 * Builds the dispatch tables of the three interfaces and two classes as constant expressions. One
 * DispatchMember entry carries both the thunk that IDispatch calls and the name, id, parameter
 * types and flags that the type library records. kLibrary ties the interfaces and classes
 * together, and MakeTypeLibraryFile serialises it into its own section at compile time. At run
 * time PellorinTypeLib wraps the same tables in a TableTypeLib that is created on first use.
 */
#include "pellorin/pellorin_type_library.h"

#include "pellorin/control_classes.h"
#include "pellorin/player_interfaces.h"
#include "platform/com/dispatch_call.h"
#include "platform/com/type_library_file.h"

namespace pellorin {

using namespace platform::com;

namespace {

// The static_cast assumes that every member thunk below is invoked with the control's own
// IDispatch. It must not be called on an object of another class.
IKVDPlayerCtrl* Control(IDispatch* self) { return static_cast<IKVDPlayerCtrl*>(self); }

// Marks an out parameter as the retval, so a script caller receives it as the call's result
// instead of passing it in.
constexpr uint16_t kRetval = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
// Property puts take one unnamed in parameter; only the value's type is recorded.
constexpr DispatchParam kBstrIn[] = {{nullptr, VT_BSTR, PARAMFLAG_FIN}};
constexpr DispatchParam kLongIn[] = {{nullptr, VT_I4, PARAMFLAG_FIN}};
constexpr DispatchParam kBoolIn[] = {{nullptr, VT_BOOL, PARAMFLAG_FIN}};
constexpr DispatchParam kSeekParams[] = {{"nTime", VT_UI4, PARAMFLAG_FIN}};
// Out parameters are by-reference, and each thunk reads them as argument 0 through the
// DispatchCall accessor for that type.
constexpr DispatchParam kBoolOut[] = {{"pVal", VT_BYREF | VT_BOOL, kRetval}};
constexpr DispatchParam kShortOut[] = {{"pVal", VT_BYREF | VT_I2, kRetval}};
constexpr DispatchParam kLongOut[] = {{"pVal", VT_BYREF | VT_I4, kRetval}};
constexpr DispatchParam kULongOut[] = {{"pVal", VT_BYREF | VT_UI4, kRetval}};

// Each entry holds the dispid, name, invoke kind, parameters, help string and a thunk that takes
// argument 0 from the DispatchCall and forwards it to the control. Ids 12 and 14 each appear
// twice, as a get and a put, and the invoke kind tells them apart.
constexpr DispatchMember kControlMembers[] = {
    {1, "FileName", INVOKE_PROPERTYPUT, kBstrIn, "property FileName",
     [](IDispatch* s, DispatchCall& c) { return Control(s)->put_FileName(c.Bstr(0)); }},
    {2, "StartPause", INVOKE_FUNC, {}, "method StartPause",
     [](IDispatch* s, DispatchCall&) { return Control(s)->StartPause(); }},
    {3, "Stop", INVOKE_FUNC, {}, "method Stop", [](IDispatch* s, DispatchCall&) { return Control(s)->Stop(); }},
    {4, "SeekPos", INVOKE_FUNC, kSeekParams, "method SeekPos",
     [](IDispatch* s, DispatchCall& c) { return Control(s)->SeekPos(c.UI4(0)); }},
    {5, "FullScreen", INVOKE_FUNC, {}, "method FullScreen",
     [](IDispatch* s, DispatchCall&) { return Control(s)->FullScreen(); }},
    {6, "Start", INVOKE_FUNC, kBoolOut, "method Start",
     [](IDispatch* s, DispatchCall& c) { return Control(s)->Start(c.OutBool(0)); }},
    {7, "Pause", INVOKE_FUNC, {}, "method Pause", [](IDispatch* s, DispatchCall&) { return Control(s)->Pause(); }},
    {8, "DestX", INVOKE_PROPERTYGET, kShortOut, "property DestX",
     [](IDispatch* s, DispatchCall& c) { return Control(s)->get_DestX(c.OutI2(0)); }},
    {9, "DestY", INVOKE_PROPERTYGET, kShortOut, "property DestY",
     [](IDispatch* s, DispatchCall& c) { return Control(s)->get_DestY(c.OutI2(0)); }},
    {10, "DestHeight", INVOKE_PROPERTYGET, kShortOut, "property DestHeight",
     [](IDispatch* s, DispatchCall& c) { return Control(s)->get_DestHeight(c.OutI2(0)); }},
    {11, "DestWidth", INVOKE_PROPERTYGET, kShortOut, "property DestWidth",
     [](IDispatch* s, DispatchCall& c) { return Control(s)->get_DestWidth(c.OutI2(0)); }},
    {12, "CurrentPosition", INVOKE_PROPERTYGET, kLongOut, "property CurrentPosition",
     [](IDispatch* s, DispatchCall& c) { return Control(s)->get_CurrentPosition(c.OutI4(0)); }},
    {12, "CurrentPosition", INVOKE_PROPERTYPUT, kLongIn, "property CurrentPosition",
     [](IDispatch* s, DispatchCall& c) { return Control(s)->put_CurrentPosition(c.I4(0)); }},
    {14, "ShowProgressBar", INVOKE_PROPERTYGET, kBoolOut, "property ShowProgressBar",
     [](IDispatch* s, DispatchCall& c) { return Control(s)->get_ShowProgressBar(c.OutBool(0)); }},
    {14, "ShowProgressBar", INVOKE_PROPERTYPUT, kBoolIn, "property ShowProgressBar",
     [](IDispatch* s, DispatchCall& c) { return Control(s)->put_ShowProgressBar(c.Bool(0)); }},
    {15, "Duration", INVOKE_PROPERTYGET, kULongOut, "property Duration",
     [](IDispatch* s, DispatchCall& c) { return Control(s)->get_Duration(c.OutUI4(0)); }},
};

constexpr DispatchParam kStateParams[] = {{"nState", VT_I4, PARAMFLAG_FIN}};
// PosChange's time carries no direction in the library.
constexpr DispatchParam kTimeParams[] = {{"nTime", VT_I4, PARAMFLAG_NONE}};
// These entries carry no thunk. The interface is marked below as the control's source, so the
// table only describes the calls made to sinks.
constexpr DispatchMember kEventMembers[] = {
    {DISPID_PlayStateChange, "PlayStateChange", INVOKE_FUNC, kStateParams, "method PlayStateChange"},
    {DISPID_SeekPosOver, "SeekPosOver", INVOKE_FUNC, {}, "method SeekPosOver"},
    {DISPID_PosChange, "PosChange", INVOKE_FUNC, kTimeParams, "method PosChange"},
};

// These flags are shared by IKVDPlayerCtrl and IDummy; IKVDPlayerCtrl also adds FNONEXTENSIBLE.
// The events interface gets 0 flags and TKIND_DISPATCH.
constexpr uint16_t kDualFlags = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;

}  // namespace

// Constant expressions here (declared extern in the header), so that the
// compiler can write the library's type library file from them.
constexpr DispatchInterface kKVDPlayerCtrlInterface{IID_IKVDPlayerCtrl,
                                                    "IKVDPlayerCtrl",
                                                    "IKVDPlayerCtrl Interface",
                                                    TKIND_INTERFACE,
                                                    kDualFlags | TYPEFLAG_FNONEXTENSIBLE,
                                                    kControlMembers};
// Declared with external linkage in the header, so other files can reach the same table.
constexpr DispatchInterface kKVDPlayerCtrlEventsInterface{DIID__IKVDPlayerCtrlEvents, "_IKVDPlayerCtrlEvents",
                                                          "_IKVDPlayerCtrlEvents Interface", TKIND_DISPATCH, 0,
                                                          kEventMembers};
constexpr DispatchInterface kDummyInterface{IID_IDummy, "IDummy", "IDummy Interface", TKIND_INTERFACE, kDualFlags,
                                            {}};

namespace {

// The control exposes its dual interface as the default and the events interface as the default
// source.
constexpr ImplementedInterface kControlImplements[] = {
    {&kKVDPlayerCtrlInterface, IMPLTYPEFLAG_FDEFAULT},
    {&kKVDPlayerCtrlEventsInterface, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
constexpr ImplementedInterface kDummyImplements[] = {{&kDummyInterface, IMPLTYPEFLAG_FDEFAULT}};
// Only the control is flagged FCONTROL; both classes can be created.
constexpr CoClassEntry kClasses[] = {
    {CLSID_KVDPlayerCtrl, "KVDPlayerCtrl", "KVDPlayerCtrl Class", TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL,
     kControlImplements},
    {CLSID_Dummy, "Dummy", "Dummy Class", TYPEFLAG_FCANCREATE, kDummyImplements},
};
// The coclasses refer to these same objects by address, so an interface should appear here once.
constexpr const DispatchInterface* kInterfaces[] = {&kKVDPlayerCtrlInterface, &kKVDPlayerCtrlEventsInterface,
                                                &kDummyInterface};
// Version 1.0 and locale 0x409 match the registry script's TypeLib\{...}\1.0 and 409 keys;
// changing one means changing the other.
constexpr TypeLibrary kLibrary{
    LIBID_PellorinLib, "PellorinLib", "Pellorin 1.0 Type Library", 1, 0, 0x409, kInterfaces, kClasses};

// The library's type-library resource 1 (platform/com/load_type_lib.h): the
// type library file of the tables above, written by the compiler into
// libpellorin.so.
__attribute__((used, section(KVD_TYPELIB_RESOURCE_SECTION))) constexpr auto kTypeLibraryResource =
    MakeTypeLibraryFile<TypeLibraryFileSize(kLibrary)>(kLibrary);

}  // namespace

const TypeLibrary& PellorinTypeLibrary() { return kLibrary; }

// A function-local static is built once on the first call, and the language makes that first build
// thread-safe. The reference stays valid until the program ends.
TableTypeLib& PellorinTypeLib() {
    static TableTypeLib library(PellorinTypeLibrary());
    return library;
}

}  // namespace pellorin
